// One extraction as the user started it: its MPO files, the runners that split them, and the
// report once every runner has ended. A picture that cannot be read, or a right picture that
// exiftool left from an earlier file, is reported with what is known of it, never left to look
// like success. A picture that a command ended early (time-out, signal, quit) was writing is
// removed unless it existed before: no cut-short picture stays to pass for an extracted one.
// Knows no window: the runners report their ends here as well as to their owner, and the report
// goes to whoever started the extraction.
#pragma once

#include "runner.h"

#include "framework/picture.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvaro {

// An extraction lives until all its runners have completed and it has reported, even when the
// window has meanwhile replaced its runners with those of a later extraction (as a list run does).
class ExtractionRun : public std::enable_shared_from_this<ExtractionRun> {
public:
    // What the extraction reports once every runner has ended: the message for the user, empty
    // when every picture is good. Called once, unless the program ends first (endAll).
    using ReportTo = std::function<void(const std::string &report)>;

    // A new extraction of these files (shell paths), kept until it has reported to reportTo. Its
    // pictures are checked as they are read for thumbnails of fitWidth x fitHeight.
    static std::shared_ptr<ExtractionRun> start(std::vector<std::string> shellPaths,
                                                int32_t fitWidth, int32_t fitHeight,
                                                ReportTo reportTo);
    // Notes which of the pictures exist already: the run is made before its commands start.
    ExtractionRun(std::vector<std::string> shellPaths, int32_t fitWidth, int32_t fitHeight,
                  ReportTo reportTo);

    // runner writes the picture at position (0: right, 1: left) of the source of that index; the
    // extraction holds it until it has completed.
    void attach(const framework::Ref<MyCmd> &runner, size_t sourceIndex, size_t position);
    void runnerCompleted(MyCmd &runner);

    // Whether the pictures of the MPO file at that shell path may still be written: an
    // extraction of it has a runner that has not completed.
    static bool extracting(const std::string &shellPath);

    // At shut-down, once every command has been ended: no extraction reports any more, and each
    // unfinished one removes the pictures its ended commands were writing (those that did not
    // exist before them) and the empty ones.
    static void endAll();

private:
    // What the runners of one source told when they ended.
    struct Outcome {
        bool exiftoolMissing = false;
        bool timedOut = false;
        int32_t timeOutSeconds = 0;
        int32_t signal = 0;  // the signal that ended a command, or 0
        std::string errors;
        // Per position (right, left): whether the picture's command was ended before it finished.
        std::array<bool, 2> endedEarly{};
    };
    struct Attached {
        framework::Ref<MyCmd> runner;
        size_t source;
        size_t position;
    };
    void report();
    // The part of the report on one source, given why its right and left pictures cannot be read
    // (None for one that can); empty when both are good.
    std::string sourceReport(size_t index, const Outcome &outcome,
                             std::array<framework::PictureProblem, 2> problems) const;
    void removeEmptyPictures() const;
    // Removes the picture that an ended command was writing, unless it existed before.
    void removeCutShort(size_t source, size_t position) const;

    std::vector<std::string> sources_;
    // Per source and position: whether something stood at the picture's name before the run.
    std::vector<std::array<bool, 2>> existed_;
    int32_t fitWidth_;
    int32_t fitHeight_;
    ReportTo reportTo_;
    std::map<const MyCmd *, Attached> runners_;
    std::map<size_t, Outcome> outcomes_;
};

}  // namespace kelvaro
