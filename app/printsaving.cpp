// Saving a print as a JPEG file.
#include "printsaving.h"

#include "messages.h"

#include "framework/folderitem.h"

#include <cerrno>
#include <optional>

namespace kelvaro {

std::string savePrint(const framework::Ref<framework::Picture> &print, const std::string &shellPath,
                      framework::Meanwhile meanwhile) {
    const auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    // A path that names no file has nowhere to put the print.
    const std::optional<framework::FileError> failure =
        file ? file->trySaveAsJPEG(print, meanwhile) : framework::FileError{ENOENT, shellPath};
    if (!failure)
        return "";
    return "The print could not be saved as " + displayName(shellPath) + ": " +
           failure->reason() + ".";
}

}  // namespace kelvaro
