// The two prints as files: their pictures read from beside the MPO files, and the print saved.
#include "layouts.h"

#include "sourcefiles.h"

#include "framework/folderitem.h"

#include <cerrno>
#include <optional>

namespace kelvaro {

namespace {

using framework::Picture;
using framework::Ref;

// The pictures at these shell paths, and the names of those that could not be read.
PrintSources readSources(const std::vector<std::string> &shellPaths) {
    PrintSources sources{openPictures(shellPaths), ""};
    std::string names;
    for (size_t i = 0; i < shellPaths.size(); ++i)
        if (!sources.pictures[i])
            names += "\n" + displayName(shellPaths[i]);
    if (!names.empty())
        sources.problem = "These pictures could not be read; please run exiftool first:" + names;
    return sources;
}

}  // namespace

PrintSources readPhotoscopeSources(const std::string &shellPath1, const std::string &shellPath2) {
    const std::string base1 = baseName(shellPath1);
    const std::string base2 = baseName(shellPath2);
    return readSources({base1 + "R.jpg", base1 + "L.jpg", base2 + "R.jpg", base2 + "L.jpg"});
}

PrintSources readLoreoSources(const std::string &shellPath) {
    const std::string base = baseName(shellPath);
    return readSources({base + "R.jpg", base + "L.jpg"});
}

std::string notMadeMessage(ComposedPrint::Failure failure, const std::string &shellPath) {
    if (failure == ComposedPrint::Failure::NotEnoughMemory)
        return "There is not enough memory for the print of " + displayName(shellPath) + ".";
    return "The pictures of " + displayName(shellPath) + " could not be read.";
}

std::string photoscopePrintPath(const std::string &shellPath) {
    return baseName(shellPath) + "E.jpg";
}

std::string loreoPrintPath(const std::string &shellPath) { return baseName(shellPath) + "D.jpg"; }

std::string savePrint(const Ref<Picture> &print, const std::string &shellPath) {
    const auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    // A path that names no file has nowhere to put the print.
    const std::optional<framework::FileError> failure =
        file ? file->trySaveAsJPEG(print) : framework::FileError{ENOENT, shellPath};
    if (!failure)
        return "";
    return "The print could not be saved as " + displayName(shellPath) + ": " +
           failure->reason() + ".";
}

}  // namespace kelvaro
