// The base name rule.
#include "basename.h"

#include <algorithm>
#include <cctype>

namespace kelvaro {

std::string baseName(std::string_view path) {
    constexpr std::string_view extension = ".mpo";
    // Strictly longer: a path that is only ".mpo" is kept whole rather than cut to nothing.
    if (path.size() > extension.size()) {
        const std::string_view end = path.substr(path.size() - extension.size());
        // Lowers only the path's characters against the lower-case extension, so "a.MPO" matches;
        // the unsigned char cast keeps tolower defined for bytes above 127.
        const bool matches = std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
        if (matches)
            return std::string(path.substr(0, path.size() - extension.size()));
    }
    return std::string(path);
}

}  // namespace kelvaro
