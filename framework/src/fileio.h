// Whole-file reads and atomic file replacement on the system's path bytes (POSIX calls, never
// QString), so that names which are not UTF-8 work.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace framework {

struct FileBytes {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};

// The contents of a regular file; nullopt when the path is not a readable regular file (missing,
// a folder, a pipe), when it gets shorter while being read, or when memory runs out.
std::optional<FileBytes> readWholeFile(const std::string &path);

// Replaces the file at path with data: written to a temporary file in the same folder, synced,
// given the mode of a newly created file, then renamed over path. False on any failure, and then
// the temporary file is gone and an earlier file at path is untouched.
bool replaceFileAtomically(const std::string &path, const unsigned char *data, size_t size);

// False for a path that the system cannot take (it holds a NUL byte).
bool usablePath(const std::string &path);

}  // namespace framework
