// The program's texts, from what the steps found.
#include "messages.h"

#include "framework/folderitem.h"

#include <cstring>

namespace kelvaro {

std::string displayName(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    return file ? file->NativePath() : shellPath;
}

std::string unreadableReason(const std::string &shellPath,
                             const framework::PictureProblem &problem) {
    if (!framework::GetFolderItem(shellPath, framework::PathModeShell))
        return "is not a file name";
    using Problem = framework::PictureProblem;
    switch (problem.reason) {
    case Problem::None:
        break;
    case Problem::Missing:
        return "does not exist";
    case Problem::NotAFile:
        return "is not a file";
    case Problem::CannotOpen:
        return std::string("cannot be opened (") + std::strerror(problem.systemError) + ")";
    case Problem::Empty:
        return "is empty";
    case Problem::NotAPicture:
        return "is not a JPEG picture";
    case Problem::TooLarge:
        return "is larger than the " + std::to_string(framework::Picture::MaxPixels / 1'000'000) +
               " megapixels a picture may have";
    case Problem::UnsupportedKind:
        return "is a kind of JPEG that cannot be read (CMYK, 12-bit or lossless)";
    case Problem::Damaged:
        return "is damaged or cut short";
    case Problem::NotEnoughMemory:
        return "cannot be read: there is not enough memory";
    }
    return "cannot be read";
}

std::string unchosenSourcesMessage(const std::string &path1, const std::string &path2) {
    if (path1 == "")
        return "please select mpo 1";
    if (path2 == "")
        return "please select mpo 2";
    return "";
}

std::string unchosenSourceMessage(const std::string &path1) {
    return path1 == "" ? "please select mpo" : "";
}

std::string notMadeMessage(ComposedPrint::Failure failure, const std::string &shellPath) {
    if (failure == ComposedPrint::Failure::TooLarge)
        return "The print of " + displayName(shellPath) + " would be larger than the " +
               std::to_string(framework::Picture::MaxPixels / 1'000'000) +
               " megapixels a picture may have; please use smaller pictures.";
    if (failure == ComposedPrint::Failure::NotEnoughMemory)
        return "There is not enough memory for the print of " + displayName(shellPath) + ".";
    return "The pictures of " + displayName(shellPath) + " could not be read.";
}

}  // namespace kelvaro
