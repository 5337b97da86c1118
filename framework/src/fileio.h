// Whole-file reads and atomic file replacement on the system's path bytes (POSIX calls, never
// QString), so that names which are not UTF-8 work. Each answers its value or the reason it has
// none, so that a message can say why.
#pragma once

#include "framework/fileerror.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace framework {

// The value of a file operation, or the reason it has none.
template <typename T>
class FileResult {
public:
    FileResult(T value) : answer_(std::move(value)) {}
    FileResult(FileError error) : answer_(std::move(error)) {}

    explicit operator bool() const { return answer_.index() == 0; }
    T &operator*() { return std::get<T>(answer_); }
    T *operator->() { return &std::get<T>(answer_); }
    // Only for a result without a value.
    const FileError &error() const { return std::get<FileError>(answer_); }

private:
    std::variant<T, FileError> answer_;
};

struct FileBytes {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};

// The contents of a regular file. Fails when the path is not a readable regular file (missing,
// a folder, a pipe), when the file gets shorter while being read, or when memory runs out.
FileResult<FileBytes> readWholeFile(const std::string &path);
// The first `most` bytes of a regular file, or all of it when it is shorter; fails as
// readWholeFile does.
FileResult<FileBytes> readFileStart(const std::string &path, size_t most);

// Replaces the file at path with data: written to a temporary file in the same folder, synced,
// given the mode of a newly created file, then renamed over path. Nullopt once the file is in
// place; after a failure its reason, and then the temporary file is gone and an earlier file at
// path is untouched.
std::optional<FileError> replaceFileAtomically(const std::string &path, const unsigned char *data,
                                               size_t size);

// False for a path that the system cannot take (it holds a NUL byte).
bool usablePath(const std::string &path);

}  // namespace framework
