// Whole-file reads and atomic replacement. Every system call is checked; a failure is reported as
// nullopt or false after the descriptors and temporary files it made are cleaned up.
#include "fileio.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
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
            ::close(fd_);  // only reached for read-only descriptors, where close cannot lose data
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the result: a written file's last error may only show here.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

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

bool writeFully(int fd, const unsigned char *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// umask() can only be read by setting it, which races with any other thread creating a file, so
// the kernel's report in /proc comes first.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            char *end = nullptr;
            const long mask = std::strtol(line.c_str() + 6, &end, 8);
            if (end != line.c_str() + 6 && mask >= 0 && mask <= 0777)
                return static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string folderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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
    // A short fixed name, so that a target name near the length limit still leaves room.
    std::string temporary = folderOf(path);
    temporary += temporary.back() == '/' ? ".kelvaro-XXXXXX" : "/.kelvaro-XXXXXX";
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid())
        return false;
    const bool written = writeFully(fd.get(), data, size) &&
                         ::fchmod(fd.get(), 0666 & ~currentUmask()) == 0 && ::fsync(fd.get()) == 0;
    const bool closed = fd.close();
    if (written && closed && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // Nothing more can be done if this fails too; the save is reported as failed either way.
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace framework
