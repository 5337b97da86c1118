// Folders that refuse a save the way a user meets it, also for tests that run as root, which
// folder permissions do not stop: one on a device that is full, one that may not be written to.
// Each is made first and locked later, so that a test can put its files there in between.
#pragma once

#include <string>
#include <string_view>

namespace kelvarotest {

class UnwritableFolder {
public:
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;
    virtual ~UnwritableFolder() = default;

    const std::string &path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Empty while the folder does what it promises; else why this machine cannot make it, for
    // a test to skip with. A probe file is tried after lock(), so this is never a guess.
    const std::string &unavailable() const { return unavailable_; }
    // From now on a new file in the folder cannot be written.
    virtual void lock() = 0;

protected:
    explicit UnwritableFolder(std::string path) : path_(std::move(path)) {}
    // Tries to write a file into the folder; when that does not fail with the expected error,
    // the folder is unavailable.
    void probe(int expectedError);

    std::string path_;
    std::string unavailable_;
};

// A folder on a small file system of its own (tmpfs), which lock() fills: writes then fail with
// ENOSPC, the error of a full disk. The file system is mounted in a mount namespace of the calling
// thread alone (and of the threads it starts while the device lives, such as the framework's
// helpers), so no other process sees it and nothing stays mounted should the test die. Needs the
// right to mount (CAP_SYS_ADMIN).
class FullDevice : public UnwritableFolder {
public:
    // Makes the folder path (which must not exist yet) and mounts the file system on it.
    explicit FullDevice(std::string path);
    ~FullDevice() override;
    void lock() override;

private:
    int formerNamespace_ = -1;
    bool unshared_ = false;
    bool mounted_ = false;
};

// A folder whose write permission lock() takes away: new files fail with EACCES, as for any user
// in a folder that is not theirs. Root passes permission checks by the capability to override
// them, so the calling thread lays it down from its effective set while locked, for itself and the
// threads it starts meanwhile (it stays in the permitted set, from which the destructor takes it
// back).
class ReadOnlyFolder : public UnwritableFolder {
public:
    // Makes the folder path, which must not exist yet.
    explicit ReadOnlyFolder(std::string path);
    ~ReadOnlyFolder() override;
    void lock() override;

private:
    bool overrideLaidDown_ = false;
};

}  // namespace kelvarotest
