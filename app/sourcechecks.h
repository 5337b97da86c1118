// The checks of the pictures that the extraction left beside the MPO files, before a print is
// made of them and in the extraction's report: whether a picture is its MPO file's own, why
// exiftool wrote none, and why no print can be made of a set of them.
#pragma once

#include "framework/filecontent.h"
#include "framework/meanwhile.h"
#include "framework/picture.h"

#include <string>
#include <vector>

namespace kelvaro {

// Whether the picture in the file of that shell path is the one stored at position (0: the
// right, first picture; 1: the left) in the MPO file of mpoShellPath.
framework::StoredPicture storedIn(const std::string &shellPath, const std::string &mpoShellPath,
                                  size_t position);

// Why exiftool wrote no picture at a name, as far as can be told.
struct NotExtracted {
    enum Cause {
        Unexplained,        // nothing explains it: exiftool has not been run on the MPO file
        FolderNotWritable,  // place: the folder, which the commands cannot write into
        OnePictureOnly,     // place: the MPO file, which holds no second picture
    };
    Cause cause = Unexplained;
    std::string place;    // a native path
    int systemError = 0;  // FolderNotWritable: the system's reason
};
// Why exiftool wrote no picture at that shell path, the one stored at position in the MPO file of
// mpoShellPath; Unexplained also when something stands there.
NotExtracted whyNotExtracted(const std::string &shellPath, const std::string &mpoShellPath,
                             size_t position);

// A file that gives no picture: what reading it answered and, for a picture that is missing, why
// exiftool wrote none.
struct UnreadableFile {
    std::string shellPath;
    framework::PictureProblem problem;
    NotExtracted notExtracted;
};

// Why no print can be made of a print's pictures. The files are shell paths, in the order of the
// sources, each once.
struct PrintSourcesProblem {
    enum Cause {
        None,
        StillExtracting,  // files: the MPO files whose extraction still runs
        NotYetExtracted,  // files: the missing pictures, which a running list may still extract
        Missing,          // files: the missing pictures, of MPO files not yet extracted
        Unreadable,       // pictures: those not read; mpoFiles: those of missing pictures that
                          // give no picture of their own
        MixedPairs,       // files: the pictures that are not their MPO file's own while the
                          // other of their pair is
    };
    Cause cause = None;
    std::vector<std::string> files;
    std::vector<UnreadableFile> pictures;
    std::vector<UnreadableFile> mpoFiles;
};

// The MPO files among these whose extraction still runs (StillExtracting), or None.
PrintSourcesProblem extractionUnderWay(const std::vector<std::string> &mpoShellPaths);

// One picture that a print needs: what reading it gave, its file, the MPO file it was extracted
// from and its position there (0: right, 1: left).
struct PrintSource {
    const framework::PictureRead &read;
    std::string shellPath;
    std::string mpoShellPath;
    size_t position;
};
// Why no print can be made from these pictures; None when every picture was read and no pair
// mixes a picture of its MPO file with one that is not (which would pair two photos, as when
// exiftool kept a right picture of an earlier file of that name). Pictures changed on purpose
// after the extraction, both of a pair, are not the MPO file's and still print. While
// moreToBeExtracted, missing pictures are not yet extracted rather than waiting for the user to
// run exiftool. The files are compared while the calling thread does with events what meanwhile
// says.
PrintSourcesProblem printSourcesProblem(const std::vector<PrintSource> &sources,
                                        bool moreToBeExtracted, framework::Meanwhile meanwhile);

}  // namespace kelvaro
