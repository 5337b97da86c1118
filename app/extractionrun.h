// One extraction as the user started it: its MPO files, the runners that split them, and the
// report once every runner has ended. A picture that cannot be read, or a right picture that
// exiftool left from an earlier file, is reported with what is known of it, never left to look
// like success. Knows no window: the runners report their ends here as well as to their owner.
#pragma once

#include "runner.h"

#include "framework/picture.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvaro {

// An extraction lives until all its runners have completed and it has reported, even when the
// window has meanwhile replaced its runners with those of a later extraction (as a list run does).
class ExtractionRun : public std::enable_shared_from_this<ExtractionRun> {
public:
    // A new extraction of these files (shell paths), kept until it has reported. Its pictures are
    // checked as they are read for thumbnails of fitWidth x fitHeight.
    static std::shared_ptr<ExtractionRun> start(std::vector<std::string> shellPaths,
                                                int32_t fitWidth, int32_t fitHeight);
    ExtractionRun(std::vector<std::string> shellPaths, int32_t fitWidth, int32_t fitHeight)
        : sources_(std::move(shellPaths)), fitWidth_(fitWidth), fitHeight_(fitHeight) {}

    // runner works on the source of that index; the extraction holds it until it has completed.
    void attach(const framework::Ref<MyCmd> &runner, size_t sourceIndex);
    void runnerCompleted(MyCmd &runner);

    // At shut-down, once every command has been ended: no extraction reports any more, and each
    // unfinished one removes the empty pictures its ended commands left.
    static void endAll();

private:
    // What the runners of one source told when they ended.
    struct Outcome {
        bool exiftoolMissing = false;
        bool timedOut = false;
        int32_t timeOutSeconds = 0;
        int32_t signal = 0;  // the signal that ended a command, or 0
        std::string errors;
    };
    void report();
    // The part of the report on one source, given why its right and left pictures cannot be read
    // (None for one that can); empty when both are good.
    std::string sourceReport(const std::string &source, const Outcome &outcome,
                             std::array<framework::PictureProblem, 2> problems) const;
    void removeEmptyPictures() const;

    std::vector<std::string> sources_;
    int32_t fitWidth_;
    int32_t fitHeight_;
    std::map<const MyCmd *, std::pair<framework::Ref<MyCmd>, size_t>> runners_;
    std::map<size_t, Outcome> outcomes_;
};

}  // namespace kelvaro
