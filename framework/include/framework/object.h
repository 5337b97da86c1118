// The object model every framework and program object shares: an intrusive reference count,
// the Ref<T> handle that holds one count, and the runtime's own exception classes.
// The count is a plain integer, so only one thread at a time may count an object's references.
// Objects are made on helper threads too (pictures are read there), and each is handed on whole,
// through a lock or the end of the helper, before another thread counts a reference to it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace framework {

// Base of the runtime's exceptions; what reaches the unhandled-exception report.
class RuntimeException : public std::runtime_error {
public:
    explicit RuntimeException(const std::string &message) : std::runtime_error(message) {}
    // The class name that the unhandled-exception report shows.
    virtual const char *className() const { return "RuntimeException"; }
};

// Raised whenever nil is used as an object.
class NilObjectException : public RuntimeException {
public:
    NilObjectException() : RuntimeException("an object that does not exist (nil) was used") {}
    const char *className() const override { return "NilObjectException"; }
};

class OutOfBoundsException : public RuntimeException {
public:
    explicit OutOfBoundsException(const std::string &what = "an index was out of bounds")
        : RuntimeException(what) {}
    const char *className() const override { return "OutOfBoundsException"; }
};

// A program mistake that must not pass silently: a malformed property block, an unknown
// property, an event bound with the wrong handler signature, a wrong cast.
class ProgrammingError : public RuntimeException {
public:
    explicit ProgrammingError(const std::string &what) : RuntimeException(what) {}
    const char *className() const override { return "ProgrammingError"; }
};

// Reference-counted base. A new object starts with a count of one, owned by whoever made it
// (make<T> hands that count to a Ref). Plug-ins see these objects as raw pointers and add or drop
// counts through retain/release.
class Object {
public:
    Object() = default;
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    virtual ~Object() = default;

    void retain() noexcept { ++count_; }
    void release() noexcept {
        if (--count_ == 0)
            delete this;
    }
    int32_t referenceCount() const noexcept { return count_; }

private:
    int32_t count_ = 1;
};

// A counted reference. Holding one keeps the object alive; a Ref may be nil, and using a nil Ref
// as an object raises NilObjectException.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    // Takes an additional count on p.
    explicit Ref(T *p) noexcept : p_(p) {
        if (p_)
            p_->retain();
    }
    Ref(const Ref &o) noexcept : Ref(o.p_) {}
    Ref(Ref &&o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
    Ref(const Ref<U> &o) noexcept : Ref(static_cast<T *>(o.get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
    Ref(Ref<U> &&o) noexcept : p_(o.detach()) {}
    ~Ref() { reset(); }

    Ref &operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    // Wraps an object whose count already includes this reference (a fresh object, or one that a
    // plug-in returned with a count for the caller).
    static Ref adopt(T *p) noexcept {
        Ref r;
        r.p_ = p;
        return r;
    }
    // Gives up the count without releasing it; the caller now owns it.
    T *detach() noexcept { return std::exchange(p_, nullptr); }

    void reset() noexcept {
        if (T *p = std::exchange(p_, nullptr))
            p->release();
    }

    T *get() const noexcept { return p_; }
    T &operator*() const { return *checked(); }
    T *operator->() const { return checked(); }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool isNil() const noexcept { return p_ == nullptr; }

    friend bool operator==(const Ref &a, const Ref &b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const Ref &a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    T *checked() const {
        if (!p_)
            throw NilObjectException();
        return p_;
    }
    T *p_ = nullptr;
};

template <class T, class... Args>
Ref<T> make(Args &&...args) {
    return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

// A counted reference to an object through one of its interfaces: it keeps the object alive and
// calls the interface. Using a nil one raises NilObjectException.
template <class I>
class InterfaceRef {
public:
    InterfaceRef() = default;
    template <class T>
    InterfaceRef(T *object) : object_(object), interface_(object) {}
    I *operator->() const {
        if (!interface_)
            throw NilObjectException();
        return interface_;
    }
    explicit operator bool() const noexcept { return interface_ != nullptr; }
    void reset() noexcept {
        interface_ = nullptr;
        object_.reset();
    }

private:
    Ref<Object> object_;
    I *interface_ = nullptr;
};

// A class test: nil when o is nil or not a T.
template <class T, class U>
Ref<T> dynamicCast(const Ref<U> &o) {
    return Ref<T>(dynamic_cast<T *>(o.get()));
}

}  // namespace framework
