// Splitting MPO files into their right and left pictures with exiftool, and the check that runs
// once every runner of an extraction has ended: a picture that cannot be read is reported, not
// left to look like success.
#pragma once

#include "runner.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvaro {

// The two command lines for one MPO file: the first image as base + "R.jpg", the second as
// base + "L.jpg". The file's shell path goes in as it is.
std::string rightImageCommand(const std::string &shellPath);
std::string leftImageCommand(const std::string &shellPath);

// exiftool takes a "%" in the name after -o for a format code and would write elsewhere: what the
// user is told when any of these shell paths holds one, else nothing.
std::string percentNamesProblem(const std::vector<std::string> &shellPaths);

// One extraction: its MPO files and the runners that split them. An extraction lives until all
// its runners have completed and it has reported, even when the window has meanwhile replaced
// its runners with those of a later extraction (as a list run does).
class ExtractionRun : public std::enable_shared_from_this<ExtractionRun> {
public:
    // A new extraction of these files, kept until it has reported.
    static std::shared_ptr<ExtractionRun> start(std::vector<std::string> shellPaths);
    explicit ExtractionRun(std::vector<std::string> shellPaths) : sources_(std::move(shellPaths)) {}

    // runner works on the source of that index; the extraction holds it until it has completed.
    void attach(const framework::Ref<MyCmd> &runner, size_t sourceIndex);
    void runnerCompleted(MyCmd &runner);

    // At shut-down, once every command has been ended: no extraction reports any more, and each
    // unfinished one removes the empty pictures its ended commands left.
    static void endAll();

private:
    struct Outcome {
        bool exiftoolMissing = false;
        std::string errors;
    };
    void report();
    void removeEmptyPictures() const;

    std::vector<std::string> sources_;
    std::map<const MyCmd *, std::pair<framework::Ref<MyCmd>, size_t>> runners_;
    std::map<size_t, Outcome> outcomes_;
};

}  // namespace kelvaro
