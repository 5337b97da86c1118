// The floors' file input and output, on plain system calls.
#include "floorio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarobench {

// The size comes from fstat and reading goes on until it is filled; a read returning 0 early, when
// the file shrank, throws. An empty file gives an empty vector without reading.
std::vector<unsigned char> readWhole(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        if (fd >= 0)
            close(fd);
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("cannot read " + path);
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    return bytes;
}

namespace {

// Writes every byte, then fsyncs and closes fd; false when any of it fails (fd is closed).
bool writeAndSync(int fd, const unsigned char *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The sync result is kept so that close runs whatever it gave; only both succeeding counts.
    const bool synced = fsync(fd) == 0;
    return close(fd) == 0 && synced;
}

}  // namespace

void writeDurably(const std::string &path, const unsigned char *data, size_t size) {
    // O_TRUNC replaces any old content; the 0666 mode is narrowed by the umask.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || !writeAndSync(fd, data, size))
        throw std::runtime_error("cannot write " + path);
}

void replaceDurably(const std::string &path, const unsigned char *data, size_t size) {
    // The temporary lives in the target's folder, so rename stays within one file system:
    // "out/a.jpg" gives "out/.floor-XXXXXX", a bare name the current folder.
    const size_t slash = path.rfind('/');
    std::string temporary = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) +
                            ".floor-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path);
    if (!writeAndSync(fd, data, size) || rename(temporary.c_str(), path.c_str()) != 0) {
        // On failure the temporary is removed and the file at path is left as it was.
        unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace kelvarobench
