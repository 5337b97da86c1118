// The pictures a print is made of: the right and left pictures that the extraction left beside
// the MPO files, read, and checked before the print is made.
#pragma once

#include "framework/meanwhile.h"
#include "framework/picture.h"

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
PrintSources readPhotoscopeSources(const std::string &shellPath1, const std::string &shellPath2,
                                   bool extractionListRuns, framework::Meanwhile meanwhile);
// R, L: the right and left pictures of the MPO file at this shell path, read likewise.
PrintSources readLoreoSources(const std::string &shellPath, bool extractionListRuns,
                              framework::Meanwhile meanwhile);

}  // namespace kelvaro
