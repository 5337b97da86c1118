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

// The pictures at these shell paths, each extracted from the MPO file of the same index in
// mpoShellPaths, and what the user is told of those that cannot be used.
PrintSources readSources(const std::vector<std::string> &shellPaths,
                         const std::vector<std::string> &mpoShellPaths,
                         framework::Meanwhile meanwhile) {
    PrintSources sources{openPictures(shellPaths, meanwhile), ""};
    std::vector<PrintSource> checked;
    for (size_t i = 0; i < shellPaths.size(); ++i)
        checked.push_back({sources.pictures[i], shellPaths[i], mpoShellPaths[i]});
    sources.problem = printSourcesProblem(checked);
    return sources;
}

}  // namespace

PrintSources readPhotoscopeSources(const std::string &shellPath1, const std::string &shellPath2,
                                   framework::Meanwhile meanwhile) {
    const std::string base1 = baseName(shellPath1);
    const std::string base2 = baseName(shellPath2);
    return readSources({base1 + "R.jpg", base1 + "L.jpg", base2 + "R.jpg", base2 + "L.jpg"},
                       {shellPath1, shellPath1, shellPath2, shellPath2}, meanwhile);
}

PrintSources readLoreoSources(const std::string &shellPath, framework::Meanwhile meanwhile) {
    const std::string base = baseName(shellPath);
    return readSources({base + "R.jpg", base + "L.jpg"}, {shellPath, shellPath}, meanwhile);
}

std::string notMadeMessage(ComposedPrint::Failure failure, const std::string &shellPath) {
    if (failure == ComposedPrint::Failure::TooLarge)
        return "The print of " + displayName(shellPath) + " would be larger than the " +
               std::to_string(Picture::MaxPixels / 1'000'000) +
               " megapixels a picture may have; please use smaller pictures.";
    if (failure == ComposedPrint::Failure::NotEnoughMemory)
        return "There is not enough memory for the print of " + displayName(shellPath) + ".";
    return "The pictures of " + displayName(shellPath) + " could not be read.";
}

std::string photoscopePrintPath(const std::string &shellPath) {
    return baseName(shellPath) + "E.jpg";
}

std::string loreoPrintPath(const std::string &shellPath) { return baseName(shellPath) + "D.jpg"; }

std::string savePrint(const Ref<Picture> &print, const std::string &shellPath,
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
