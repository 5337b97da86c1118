// Whole-file reads and atomic replacement. Every system call is checked; a failure is reported as
// nullopt or false after the descriptors and temporary files it made are cleaned up.
#include "fileio.h"

#include "atomicfile.h"

#include <cerrno>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framework {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);  // read-only, so closing cannot lose data
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

bool readFully(int fd, unsigned char *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool usablePath(const std::string &path) {
    return !path.empty() && path.find('\0') == std::string::npos;
}

std::optional<FileBytes> readWholeFile(const std::string &path) {
    if (!usablePath(path))
        return std::nullopt;
    // O_NONBLOCK: opening a named pipe must not wait for a writer; it is refused just below.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return std::nullopt;
    struct stat info;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return std::nullopt;
    FileBytes bytes;
    bytes.size = static_cast<size_t>(info.st_size);
    bytes.data.reset(new (std::nothrow) unsigned char[bytes.size > 0 ? bytes.size : 1]);
    if (!bytes.data || !readFully(fd.get(), bytes.data.get(), bytes.size))
        return std::nullopt;
    return bytes;
}

bool replaceFileAtomically(const std::string &path, const unsigned char *data, size_t size) {
    if (!usablePath(path))
        return false;
    atomicfile::AtomicFile file(path);
    return file.write(data, size) && file.commit();
}

}  // namespace framework
