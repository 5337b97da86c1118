// Delegates: a window method bound to one control's event. A delegate carries the handler's
// signature text, and binding checks it against the event's, so a handler of the wrong shape is
// refused when it is bound rather than misbehaving when the event comes.
#pragma once

#include "framework/object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace framework {

class DragItem;
class Graphics;

// The handler shapes, with their signature texts.
using ActionHandler = std::function<void()>;                     // "(  )"
using DropHandler = std::function<void(DragItem &, int32_t)>;    // "( DragItem, Int32 )"
using PaintHandler = std::function<void(Graphics &)>;            // "( Graphics )"
using MouseDownHandler = std::function<bool(int32_t, int32_t)>;  // "( Int32, Int32 ) as Boolean"
using MouseUpHandler = std::function<void(int32_t, int32_t)>;    // "( Int32, Int32 )"

namespace signatures {
inline constexpr std::string_view Action = "(  )";
inline constexpr std::string_view Drop = "( DragItem, Int32 )";
inline constexpr std::string_view Paint = "( Graphics )";
inline constexpr std::string_view MouseDown = "( Int32, Int32 ) as Boolean";
inline constexpr std::string_view MouseUp = "( Int32, Int32 )";
}  // namespace signatures

class Delegate : public Object {
public:
    using Function =
        std::variant<ActionHandler, DropHandler, PaintHandler, MouseDownHandler, MouseUpHandler>;

    Delegate(std::string signature, Function function)
        : signature_(std::move(signature)), function_(std::move(function)) {}

    const std::string &signature() const { return signature_; }
    template <class Handler>
    const Handler &as() const {
        return std::get<Handler>(function_);
    }

private:
    std::string signature_;
    Function function_;
};

namespace detail {
template <class T>
constexpr std::string_view parameterName() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, int32_t>)
        return "Int32";
    else if constexpr (std::is_same_v<U, DragItem>)
        return "DragItem";
    else if constexpr (std::is_same_v<U, Graphics>)
        return "Graphics";
    else
        static_assert(sizeof(U) == 0, "no signature text for this parameter type");
}

template <class R, class... Args>
std::string signatureOf() {
    std::string text = "( ";
    const std::string_view names[] = {parameterName<Args>()..., ""};
    for (size_t i = 0; i < sizeof...(Args); ++i)
        text.append(i ? ", " : "").append(names[i]);
    text += " )";
    if constexpr (std::is_same_v<R, bool>)
        text += " as Boolean";
    else
        static_assert(std::is_void_v<R>, "a handler answers nothing or a Boolean");
    return text;
}

[[noreturn]] void throwSignatureMismatch(std::string_view declared, const std::string &actual);
}  // namespace detail

// Makes a delegate of method on target. signature is the handler's declaration as text; it must
// describe the method's own parameters and result (else ProgrammingError). The delegate does not
// keep target alive: the window owns the controls that hold its delegates. A virtual method is
// called through the target's method table.
template <class W, class R, class... Args>
Ref<Delegate> RuntimeCreateDelegate(W *target, R (W::*method)(Args...), std::string_view signature) {
    const std::string actual = detail::signatureOf<R, Args...>();
    if (actual != signature)
        detail::throwSignatureMismatch(signature, actual);
    std::function<R(Args...)> call = [target, method](Args... args) -> R {
        return (target->*method)(std::forward<Args>(args)...);
    };
    return make<Delegate>(actual, Delegate::Function(std::move(call)));
}

}  // namespace framework
