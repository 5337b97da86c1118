// The extraction's command lines, the names it cannot take, and its check.
#include "extraction.h"

#include "sourcefiles.h"

#include "framework/dialogs.h"
#include "framework/folderitem.h"
#include "framework/strings.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kelvaro {

namespace {

// What exiftool says of a failure: its "Error" and "Warning" lines.
std::string errorLines(const std::string &transcript) {
    std::string lines;
    for (const std::string &line : framework::Split(transcript, "\n"))
        if (line.starts_with("Error") || line.starts_with("Warning"))
            lines += (lines.empty() ? "" : "\n") + line;
    return lines;
}

// The shell's ">" makes the L file even when exiftool writes nothing; an empty one goes.
void removeIfEmpty(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    struct stat st;
    if (file && stat(file->NativePath().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size == 0)
        unlink(file->NativePath().c_str());
}

}  // namespace

std::string rightImageCommand(const std::string &shellPath) {
    return "exiftool -trailer:all= " + shellPath + " -o " + baseName(shellPath) + "R.jpg";
}

std::string leftImageCommand(const std::string &shellPath) {
    return "exiftool  " + shellPath + "  -mpimage2 -b > " + baseName(shellPath) + "L.jpg";
}

std::string percentNamesProblem(const std::vector<std::string> &shellPaths) {
    std::string names;
    for (const std::string &path : shellPaths)
        if (path.find('%') != std::string::npos)
            names += "\n" + displayName(path);
    if (names.empty())
        return "";
    return "exiftool cannot write the pictures beside a file whose name holds %. "
           "Please rename it and try again:" + names;
}

namespace {
// The extractions that have not reported yet.
std::vector<std::shared_ptr<ExtractionRun>> &unfinished() {
    static std::vector<std::shared_ptr<ExtractionRun>> runs;
    return runs;
}
}  // namespace

std::shared_ptr<ExtractionRun> ExtractionRun::start(std::vector<std::string> shellPaths) {
    return unfinished().emplace_back(std::make_shared<ExtractionRun>(std::move(shellPaths)));
}

void ExtractionRun::attach(const framework::Ref<MyCmd> &runner, size_t sourceIndex) {
    runners_[runner.get()] = {runner, sourceIndex};
    outcomes_[sourceIndex];
    // Weakly: the run holds its runners until they complete, and must not be held by them.
    runner->whenCompleted([extraction = weak_from_this()](MyCmd &ended) {
        if (const auto run = extraction.lock())
            run->runnerCompleted(ended);
    });
}

void ExtractionRun::runnerCompleted(MyCmd &runner) {
    const auto it = runners_.find(&runner);
    if (it == runners_.end())
        return;
    Outcome &outcome = outcomes_[it->second.second];
    outcome.exiftoolMissing |= runner.ErrorCode() == 127;
    if (std::string lines = errorLines(runner.Transcript()); !lines.empty())
        outcome.errors += (outcome.errors.empty() ? "" : "\n") + lines;
    runners_.erase(it);
    if (!runners_.empty())
        return;
    // The report may show a message, during which the program can quit: this run is finished
    // and no longer listed by then.
    const auto self = shared_from_this();
    std::erase(unfinished(), self);
    report();
}

void ExtractionRun::endAll() {
    for (const auto &run : std::exchange(unfinished(), {})) {
        run->removeEmptyPictures();
        run->runners_.clear();
    }
}

void ExtractionRun::removeEmptyPictures() const {
    for (const auto &[index, outcome] : outcomes_)
        removeIfEmpty(baseName(sources_[index]) + "L.jpg");
}

void ExtractionRun::report() {
    removeEmptyPictures();
    std::vector<std::string> pictures;
    for (const auto &[index, outcome] : outcomes_) {
        const std::string base = baseName(sources_[index]);
        pictures.push_back(base + "R.jpg");
        pictures.push_back(base + "L.jpg");
    }
    const std::vector<bool> readable = readablePictures(pictures);
    std::string message;
    size_t next = 0;
    for (const auto &[index, outcome] : outcomes_) {
        const bool extracted = readable[next] && readable[next + 1];
        next += 2;
        if (extracted)
            continue;
        message += (message.empty() ? "" : "\n\n") + std::string("The pictures of ") +
                   displayName(sources_[index]) + " could not be extracted.";
        if (outcome.exiftoolMissing)
            message += " exiftool is not installed or cannot be found: please install it first.";
        else if (!outcome.errors.empty())
            message += "\nexiftool says: " + outcome.errors;
    }
    if (!message.empty())
        framework::MsgBox(message);
}

}  // namespace kelvaro
