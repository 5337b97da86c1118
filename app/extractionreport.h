// What an extraction found once its commands have ended, as causes: the sources whose pictures
// are not good, how their commands ended, and why each of their pictures cannot be used.
#pragma once

#include "sourcechecks.h"

#include "framework/picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvaro {

struct ExtractionReport {
    // How the commands of one source ended.
    struct Ending {
        bool exiftoolMissing = false;
        bool timedOut = false;
        int32_t timeOutSeconds = 0;
        int32_t signal = 0;  // the signal that ended a command, or 0
        std::string errors;  // exiftool's "Error" and "Warning" lines and the shell's, one a line
    };
    // A picture of the source that cannot be used.
    struct Picture {
        std::string shellPath;
        size_t position = 0;  // 0: right, 1: left
        framework::PictureProblem problem;
        NotExtracted notExtracted;  // for a missing picture: why exiftool wrote none
        // It existed before the extraction and stays in the way of the next: a right picture,
        // which exiftool never replaces, or a left one that an ended command cut short.
        bool inTheWay = false;
    };
    struct Source {
        std::string shellPath;
        Ending ending;
        std::vector<Picture> pictures;
        // Both pictures are good, but the right one existed already and is another photo's.
        bool rightOfAnotherPhoto = false;
    };
    // Only the sources with something to tell; empty when every picture is good.
    std::vector<Source> sources;
};

}  // namespace kelvaro
