// The reasons of failed file operations in words. The numbers a user meets when saving or
// reading a file have texts of their own; the rest keep the system's text.
#include "framework/fileerror.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace framework {

namespace {

const char *reasonOf(int code) {
    switch (code) {
    case ENOSPC:
        return "no room left on the device";
    case EDQUOT:
        return "the disk quota is used up";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "the device is read-only";
    case ENOENT:
        return "no such file or folder";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case EISDIR:
        return "a folder of that name is in the way";
    case ENAMETOOLONG:
        return "the name is too long";
    case EFBIG:
        return "the file would be too large";
    case ENOMEM:
        return "there is not enough memory";
    case EIO:
        return "the device reported an input/output error";
    default:
        return nullptr;
    }
}

}  // namespace

std::string FileError::reason() const {
    if (const char *known = reasonOf(code))
        return known;
    // strerror's text is "Word word"; the sentence around it wants it in lower case.
    std::string text = std::strerror(code);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace framework
