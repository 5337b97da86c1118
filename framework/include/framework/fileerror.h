// Why a file operation failed: the system's error number and the path it was about, and the
// reason in words for a message to the user.
#pragma once

#include <string>

namespace framework {

struct FileError {
    // An errno value (ENOSPC, EACCES, ...); never 0 for a failure.
    int code = 0;
    // The file the operation was about, as the system's bytes.
    std::string path;

    // The reason in lower-case words that fit after a colon in a sentence: "no room left on the
    // device", "permission denied"; the system's own text for the rarer numbers.
    std::string reason() const;
};

}  // namespace framework
