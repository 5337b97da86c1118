// Replacing a file atomically, on the system's path bytes: everything is written to a temporary
// file in the target's folder, which is synced, given the mode of a newly created file and only
// then renamed over the target. An earlier file at the target stays whole until that rename; a
// file given up on is removed. Shared by the framework and the plug-ins that write files.
#pragma once

#include <cstddef>
#include <string>

namespace atomicfile {

class AtomicFile {
public:
    // Creates the temporary file; created() tells whether that worked.
    explicit AtomicFile(std::string target);
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;
    ~AtomicFile();

    bool created() const { return fd_ >= 0 || renamed_; }
    // Appends bytes; false from the first failure on, which commit() then answers too.
    bool write(const void *bytes, size_t size);
    // Puts the file in place of the target; false after any failure, and then nothing changed.
    bool commit();
    // The system's error number of the first failure (creating, writing, syncing or renaming);
    // 0 while nothing failed.
    int error() const { return error_; }

private:
    std::string target_;
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    bool renamed_ = false;
};

// The folder that holds path ("." for a bare name, "/" for the root's entries).
std::string folderOf(const std::string &path);

}  // namespace atomicfile
