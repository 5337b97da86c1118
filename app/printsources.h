// The pictures a print is made of: the right and left pictures that the extraction left beside
// the MPO files, read, and checked before the print is made.
#pragma once

#include "sourcechecks.h"

#include "framework/meanwhile.h"
#include "framework/picture.h"

#include <functional>
#include <string>
#include <vector>

namespace kelvaro {

// The pictures a print is made of, nil where one could not be read, and why no print can be made
// of them; None when all were read and belong together. No pictures at all while an extraction
// of their MPO files still runs: they may not be written whole yet.
struct PrintSources {
    std::vector<framework::Ref<framework::Picture>> pictures;
    PrintSourcesProblem problem;
};

// R1, L1, R2, L2: the right and left pictures of the MPO files at these shell paths, read while
// the calling thread does with events what meanwhile says. While extractionListRuns, pictures
// that do not exist yet may still come: they are not yet extracted rather than missing.
// beforeReading runs once it is sure that the pictures are read, just before they are, so that
// what they will replace can be let go of first.
PrintSources readPhotoscopeSources(const std::string &shellPath1, const std::string &shellPath2,
                                   bool extractionListRuns, framework::Meanwhile meanwhile,
                                   const std::function<void()> &beforeReading = [] {});
// R, L: the right and left pictures of the MPO file at this shell path, read likewise.
PrintSources readLoreoSources(const std::string &shellPath, bool extractionListRuns,
                              framework::Meanwhile meanwhile,
                              const std::function<void()> &beforeReading = [] {});

}  // namespace kelvaro
