// The temporary file's life: created, written, committed by rename or removed.
#include "atomicfile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace atomicfile {

namespace {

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

}  // namespace

std::string folderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    // A short fixed name, so that a target name near the length limit still leaves room.
    path_ = folderOf(target_);
    path_ += path_.back() == '/' ? ".kelvaro-XXXXXX" : "/.kelvaro-XXXXXX";
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0)
        error_ = errno;
}

AtomicFile::~AtomicFile() {
    // Only a file given up on is still open here; whether closing or removing it fails changes
    // nothing about the answer already given.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

bool AtomicFile::write(const void *bytes, size_t size) {
    const auto *from = static_cast<const unsigned char *>(bytes);
    while (error_ == 0 && size > 0) {
        const ssize_t n = ::write(fd_, from, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A regular file that takes no byte without saying why has a device that failed.
            error_ = n < 0 ? errno : EIO;
            break;
        }
        from += n;
        size -= static_cast<size_t>(n);
    }
    return error_ == 0;
}

bool AtomicFile::commit() {
    if (error_ != 0 || fd_ < 0)
        return false;
    const auto succeeded = [this](bool done) {
        if (!done && error_ == 0)
            error_ = errno;
        return done;
    };
    const bool synced = succeeded(::fchmod(fd_, 0666 & ~currentUmask()) == 0) &&
                        succeeded(::fsync(fd_) == 0);
    const bool closed = succeeded(::close(std::exchange(fd_, -1)) == 0);
    renamed_ = synced && closed && succeeded(::rename(path_.c_str(), target_.c_str()) == 0);
    if (!renamed_)
        ::unlink(path_.c_str());
    return renamed_;
}

}  // namespace atomicfile
