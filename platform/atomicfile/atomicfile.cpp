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
    while (!failed_ && size > 0) {
        const ssize_t n = fd_ >= 0 ? ::write(fd_, from, size) : -1;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        from += n;
        size -= static_cast<size_t>(n);
    }
    return !failed_;
}

bool AtomicFile::commit() {
    if (failed_ || fd_ < 0)
        return false;
    const bool synced = ::fchmod(fd_, 0666 & ~currentUmask()) == 0 && ::fsync(fd_) == 0;
    const bool closed = ::close(std::exchange(fd_, -1)) == 0;
    renamed_ = synced && closed && ::rename(path_.c_str(), target_.c_str()) == 0;
    if (!renamed_)
        ::unlink(path_.c_str());
    return renamed_;
}

}  // namespace atomicfile
