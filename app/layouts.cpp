// The two prints as files: their pictures read from beside the MPO files, and the print saved.
#include "layouts.h"

#include "extractionrun.h"
#include "sourcefiles.h"

#include "framework/folderitem.h"

#include <cerrno>
#include <optional>

namespace kelvaro {

namespace {

using framework::Picture;
using framework::Ref;

// The MPO files among these whose extraction still runs, as a message; empty when there is none.
std::string stillExtractingMessage(const std::vector<std::string> &mpoShellPaths) {
    std::string names;
    for (const std::string &mpo : mpoShellPaths)
        if (ExtractionRun::extracting(mpo) && names.find("\n" + displayName(mpo)) == std::string::npos)
            names += "\n" + displayName(mpo);
    if (names.empty())
        return "";
    return "exiftool is still extracting the pictures of these files; please wait until it has "
           "finished, then try again:" + names;
}

// The right (R) and left (L) pictures of the MPO files at these shell paths, and what the user is
// told of those that cannot be used, read while the calling thread does with events what
// meanwhile says. Pictures that an extraction may still be writing are not read.
PrintSources readSources(const std::vector<std::string> &mpoShellPaths, bool extractionListRuns,
                         framework::Meanwhile meanwhile,
                         const std::function<void()> &beforeReading) {
    std::vector<std::string> shellPaths;
    for (const std::string &mpo : mpoShellPaths) {
        shellPaths.push_back(pictureShellPath(mpo, 0));
        shellPaths.push_back(pictureShellPath(mpo, 1));
    }
    if (std::string busy = stillExtractingMessage(mpoShellPaths); !busy.empty())
        return {{}, std::move(busy)};
    beforeReading();
    const std::vector<framework::PictureRead> reads = openPictures(shellPaths, meanwhile);
    PrintSources sources;
    std::vector<PrintSource> checked;
    for (size_t i = 0; i < shellPaths.size(); ++i) {
        sources.pictures.push_back(reads[i].picture);
        checked.push_back({reads[i], shellPaths[i], mpoShellPaths[i / 2], i % 2});
    }
    sources.problem = printSourcesProblem(checked, extractionListRuns, meanwhile);
    return sources;
}

}  // namespace

PrintSources readPhotoscopeSources(const std::string &shellPath1, const std::string &shellPath2,
                                   bool extractionListRuns, framework::Meanwhile meanwhile,
                                   const std::function<void()> &beforeReading) {
    return readSources({shellPath1, shellPath2}, extractionListRuns, meanwhile, beforeReading);
}

PrintSources readLoreoSources(const std::string &shellPath, bool extractionListRuns,
                              framework::Meanwhile meanwhile,
                              const std::function<void()> &beforeReading) {
    return readSources({shellPath}, extractionListRuns, meanwhile, beforeReading);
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
