// The checks of the pictures that the extraction left beside the MPO files, before a print is
// made of them and in the extraction's report: whether a picture is its MPO file's own, why
// exiftool wrote none, and why no print can be made of a set of them.
#pragma once

#include "framework/filecontent.h"
#include "framework/picture.h"

#include <string>
#include <vector>

namespace kelvaro {

// Whether the picture in the file of that shell path is the one stored at position (0: the
// right, first picture; 1: the left) in the MPO file of mpoShellPath.
framework::StoredPicture storedIn(const std::string &shellPath, const std::string &mpoShellPath,
                                  size_t position);

// Why exiftool could not write the picture of that shell path, the one stored at position in the
// MPO file of mpoShellPath, as words that follow the picture's name in a message ("does not
// exist: ..."); empty when nothing explains it, and the user should run exiftool first.
std::string whyNotExtracted(const std::string &shellPath, const std::string &mpoShellPath,
                            size_t position);

// The MPO files among these whose extraction still runs, as a message; empty when there is none.
std::string stillExtractingMessage(const std::vector<std::string> &mpoShellPaths);

// One picture that a print needs: what reading it gave, its file, the MPO file it was extracted
// from and its position there (0: right, 1: left).
struct PrintSource {
    const framework::PictureRead &read;
    std::string shellPath;
    std::string mpoShellPath;
    size_t position;
};
// Why no print can be made from these pictures, as a message naming the files; empty when every
// picture was read and no pair mixes a picture of its MPO file with one that is not (which would
// pair two photos, as when exiftool kept a right picture of an earlier file of that name).
// Pictures changed on purpose after the extraction, both of a pair, are not the MPO file's and
// still print. While moreToBeExtracted, missing pictures are not yet extracted rather than
// waiting for the user to run exiftool.
std::string printSourcesProblem(const std::vector<PrintSource> &sources, bool moreToBeExtracted);

}  // namespace kelvaro
