// The two prints as files. "photoscope": two MPO files, two stereo rows, the first file's pair
// turned by 180 degrees above the second's, saved as base + "E.jpg". "loreo": the central half of
// one file's left and right pictures, each magnified twice, side by side, saved as base + "D.jpg".
// The pictures are those the extraction left beside the MPO files.
#pragma once

#include "printcomposition.h"

#include "framework/meanwhile.h"
#include "framework/picture.h"

#include <functional>
#include <string>
#include <vector>

namespace kelvaro {

// The pictures a print is made of, nil where one could not be read, and what the user is told
// then; problem is empty when all were read. No pictures at all while an extraction of their
// MPO files still runs: they may not be written whole yet.
struct PrintSources {
    std::vector<framework::Ref<framework::Picture>> pictures;
    std::string problem;
};

// R1, L1, R2, L2: the right and left pictures of the MPO files at these shell paths, read while
// the calling thread does with events what meanwhile says. While extractionListRuns, pictures
// that do not exist yet may still come: the user is told to wait rather than to run exiftool.
// beforeReading runs once it is sure that the pictures are read, just before they are, so that
// what they will replace can be let go of first.
PrintSources readPhotoscopeSources(const std::string &shellPath1, const std::string &shellPath2,
                                   bool extractionListRuns, framework::Meanwhile meanwhile,
                                   const std::function<void()> &beforeReading = [] {});
// R, L: the right and left pictures of the MPO file at this shell path, read likewise.
PrintSources readLoreoSources(const std::string &shellPath, bool extractionListRuns,
                              framework::Meanwhile meanwhile,
                              const std::function<void()> &beforeReading = [] {});

// What the user is told when the print of the MPO file at shellPath could not be composed.
std::string notMadeMessage(ComposedPrint::Failure failure, const std::string &shellPath);

// Where each print of the MPO file at shellPath is saved.
std::string photoscopePrintPath(const std::string &shellPath);
std::string loreoPrintPath(const std::string &shellPath);

// Saves print as a JPEG at shellPath while the calling thread does with events what meanwhile
// says; answers what the user is told, with the system's reason, when it could not be, and
// nothing when it was written.
std::string savePrint(const framework::Ref<framework::Picture> &print, const std::string &shellPath,
                      framework::Meanwhile meanwhile);

}  // namespace kelvaro
