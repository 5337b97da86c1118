// Whole-file reads and atomic replacement. Every system call is checked; a failure is answered
// with its reason after the descriptors and temporary files it made are cleaned up.
#include "fileio.h"

#include "atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// Fills data from fd; the reason when the file ends early or the read fails.
std::optional<int> readFully(int fd, unsigned char *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;  // the file got shorter while it was read
        done += static_cast<size_t>(n);
    }
    return std::nullopt;
}

// The reason a path that the system cannot take is refused: the empty path names no file, and
// the system would cut a path at its NUL byte into another file's name.
int unusablePathError(const std::string &path) { return path.empty() ? ENOENT : EINVAL; }

}  // namespace

bool usablePath(const std::string &path) {
    return !path.empty() && path.find('\0') == std::string::npos;
}

FileResult<FileBytes> readWholeFile(const std::string &path) {
    return readFileStart(path, SIZE_MAX);
}

FileResult<FileBytes> readFileStart(const std::string &path, size_t most) {
    const auto failure = [&path](int code) { return FileError{code, path}; };
    if (!usablePath(path))
        return failure(unusablePathError(path));
    // O_NONBLOCK: opening a named pipe must not wait for a writer; it is refused just below.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return failure(errno);
    struct stat info;
    if (::fstat(fd.get(), &info) != 0)
        return failure(errno);
    if (!S_ISREG(info.st_mode) || info.st_size < 0)
        return failure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    FileBytes bytes;
    bytes.size = std::min(static_cast<size_t>(info.st_size), most);
    bytes.data.reset(new (std::nothrow) unsigned char[bytes.size > 0 ? bytes.size : 1]);
    if (!bytes.data)
        return failure(ENOMEM);
    if (const std::optional<int> error = readFully(fd.get(), bytes.data.get(), bytes.size))
        return failure(*error);
    return bytes;
}

std::optional<FileError> replaceFileAtomically(const std::string &path, const unsigned char *data,
                                               size_t size) {
    if (!usablePath(path))
        return FileError{unusablePathError(path), path};
    atomicfile::AtomicFile file(path);
    if (file.write(data, size) && file.commit())
        return std::nullopt;
    return FileError{file.error(), path};
}

}  // namespace framework
