// The base name rule and the names made from it.
#include "picturenames.h"

#include <algorithm>
#include <cctype>

namespace kelvaro {

std::string baseName(std::string_view path) {
    constexpr std::string_view extension = ".mpo";
    // Strictly longer: a path that is only ".mpo" (or ".MPO") is kept whole rather than giving an
    // empty base.
    if (path.size() > extension.size()) {
        const std::string_view end = path.substr(path.size() - extension.size());
        const bool matches = std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
            // Only the path's character is lowered, so the lowercase extension matches any case:
            // in "a.MPO" the 'M' compares as 'm'.
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
        if (matches)
            return std::string(path.substr(0, path.size() - extension.size()));
    }
    return std::string(path);
}

std::string pictureShellPath(const std::string &mpoShellPath, size_t position) {
    // Any position other than 0, not only 1, gives "L.jpg"; "a.MPO" at position 0 gives "aR.jpg".
    return baseName(mpoShellPath) + (position == 0 ? "R.jpg" : "L.jpg");
}

std::string photoscopePrintPath(const std::string &shellPath) {
    return baseName(shellPath) + "E.jpg";
}

std::string loreoPrintPath(const std::string &shellPath) { return baseName(shellPath) + "D.jpg"; }

}  // namespace kelvaro
