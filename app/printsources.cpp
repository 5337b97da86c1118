// Reading a print's pictures from beside the MPO files, and checking them.
#include "printsources.h"

#include "picturenames.h"
#include "picturereading.h"
#include "sourcechecks.h"

namespace kelvaro {

namespace {

// The right (R) and left (L) pictures of the MPO files at these shell paths, and why those that
// cannot be used cannot, read while the calling thread does with events what
// meanwhile says. Pictures that an extraction may still be writing are not read.
PrintSources readSources(const std::vector<std::string> &mpoShellPaths, bool extractionListRuns,
                         framework::Meanwhile meanwhile,
                         const std::function<void()> &beforeReading) {
    std::vector<std::string> shellPaths;
    for (const std::string &mpo : mpoShellPaths) {
        shellPaths.push_back(pictureShellPath(mpo, 0));
        shellPaths.push_back(pictureShellPath(mpo, 1));
    }
    if (PrintSourcesProblem busy = extractionUnderWay(mpoShellPaths);
        busy.cause != PrintSourcesProblem::None)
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

}  // namespace kelvaro
