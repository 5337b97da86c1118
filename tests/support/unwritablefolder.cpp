// The two unwritable folders: a full tmpfs in a private mount namespace, and a folder without
// write permission for a thread that has laid down root's override.
#include "unwritablefolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kelvarotest {

namespace {

std::string systemError(const std::string &what) { return what + ": " + std::strerror(errno); }

// Writes size bytes into a new file; 0 when all were written, else the error.
int writeNewFile(const std::string &path, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    const std::string block(4096, 'x');
    int error = 0;
    for (size_t done = 0; done < size && error == 0;) {
        const ssize_t n = ::write(fd, block.data(), std::min(block.size(), size - done));
        if (n < 0)
            error = errno;
        else
            done += static_cast<size_t>(n);
    }
    ::close(fd);
    return error;
}

// The calling thread's capabilities, as the kernel's interface keeps them.
struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};

    bool read() { return ::syscall(SYS_capget, &header, data) == 0; }
    bool write() { return ::syscall(SYS_capset, &header, data) == 0; }
    bool effective(int cap) const { return data[CAP_TO_INDEX(cap)].effective & CAP_TO_MASK(cap); }
    void setEffective(int cap, bool on) {
        if (on)
            data[CAP_TO_INDEX(cap)].effective |= CAP_TO_MASK(cap);
        else
            data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
    }
};

// Sets or clears the calling thread's effective right to pass file permission checks.
bool setPermissionOverride(bool on) {
    Capabilities caps;
    if (!caps.read())
        return false;
    caps.setEffective(CAP_DAC_OVERRIDE, on);
    return caps.write();
}

}  // namespace

void UnwritableFolder::probe(int expectedError) {
    const std::string probe = path_ + "/.probe";
    const int error = writeNewFile(probe, 4096);
    ::unlink(probe.c_str());
    if (error != expectedError && unavailable_.empty())
        unavailable_ = "a file written into " + path_ + " met " +
                       (error == 0 ? std::string("no error") : std::strerror(error)) +
                       " instead of " + std::strerror(expectedError);
}

FullDevice::FullDevice(std::string path) : UnwritableFolder(std::move(path)) {
    if (::mkdir(path_.c_str(), 0755) != 0) {
        unavailable_ = systemError("making " + path_);
        return;
    }
    formerNamespace_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (formerNamespace_ < 0) {
        unavailable_ = systemError("reading this thread's mount namespace");
        return;
    }
    // Private from the root down, so that the mount below does not reach the system's namespace.
    unshared_ = ::unshare(CLONE_NEWNS) == 0;
    if (!unshared_ || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        unavailable_ = systemError("a mount namespace of its own (this needs CAP_SYS_ADMIN)");
        return;
    }
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m,mode=0755") != 0) {
        unavailable_ = systemError("mounting a small tmpfs on " + path_);
        return;
    }
    mounted_ = true;
}

FullDevice::~FullDevice() {
    if (mounted_)
        ::umount2(path_.c_str(), MNT_DETACH);
    if (unshared_)
        ::setns(formerNamespace_, CLONE_NEWNS);
    if (formerNamespace_ >= 0)
        ::close(formerNamespace_);
}

void FullDevice::lock() {
    if (!unavailable_.empty())
        return;
    // More than the device holds: the filler takes every block that is left.
    writeNewFile(path_ + "/filler", 4u << 20);
    probe(ENOSPC);
}

ReadOnlyFolder::ReadOnlyFolder(std::string path) : UnwritableFolder(std::move(path)) {
    if (::mkdir(path_.c_str(), 0755) != 0)
        unavailable_ = systemError("making " + path_);
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (overrideLaidDown_)
        setPermissionOverride(true);
    ::chmod(path_.c_str(), 0755);
}

void ReadOnlyFolder::lock() {
    if (!unavailable_.empty())
        return;
    if (::chmod(path_.c_str(), 0555) != 0) {
        unavailable_ = systemError("taking the write permission of " + path_);
        return;
    }
    Capabilities caps;
    if (caps.read() && caps.effective(CAP_DAC_OVERRIDE)) {
        overrideLaidDown_ = setPermissionOverride(false);
        if (!overrideLaidDown_) {
            unavailable_ = systemError("laying down the permission override");
            return;
        }
    }
    probe(EACCES);
}

}  // namespace kelvarotest
