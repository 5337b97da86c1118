// The runs of extractions: which are unfinished, what their runners told, and the report.
#include "extractionrun.h"

#include "sourcefiles.h"

#include "framework/dialogs.h"
#include "framework/folderitem.h"
#include "framework/strings.h"

#include <array>

#include <sys/stat.h>
#include <unistd.h>

namespace kelvaro {

namespace {

// The extractions that have not reported yet. Never destroyed: the runners it may still hold at
// the program's exit hold their windows, which must not go after the toolkit has.
std::vector<std::shared_ptr<ExtractionRun>> &unfinished() {
    static auto *runs = new std::vector<std::shared_ptr<ExtractionRun>>;
    return *runs;
}

// What exiftool says of a failure, its "Error" and "Warning" lines, and what the shell says when
// it cannot make the left picture's file.
std::string errorLines(const std::string &transcript) {
    std::string lines;
    for (const std::string &line : framework::Split(transcript, "\n"))
        if (line.starts_with("Error") || line.starts_with("Warning") || line.starts_with("sh: "))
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

std::shared_ptr<ExtractionRun> ExtractionRun::start(std::vector<std::string> shellPaths,
                                                    int32_t fitWidth, int32_t fitHeight) {
    return unfinished().emplace_back(
        std::make_shared<ExtractionRun>(std::move(shellPaths), fitWidth, fitHeight));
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
    const int32_t status = runner.ErrorCode();
    outcome.exiftoolMissing |= status == 127;
    if (runner.TimedOut()) {
        outcome.timedOut = true;
        outcome.timeOutSeconds = runner.TimeOut / 1000;
    } else if (status > 128 && status < 128 + 65) {
        outcome.signal = status - 128;
    }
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
    // Both pictures of every source are read side by side; only those that cannot be read are
    // looked at again, to say why.
    std::vector<std::string> pictures;
    for (const auto &[index, outcome] : outcomes_) {
        const std::string base = baseName(sources_[index]);
        pictures.push_back(base + "R.jpg");
        pictures.push_back(base + "L.jpg");
    }
    const std::vector<bool> readable =
        readablePictures(pictures, fitWidth_, fitHeight_, framework::Meanwhile::AnswerEvents);
    std::string message;
    size_t next = 0;
    for (const auto &[index, outcome] : outcomes_) {
        const std::string part =
            sourceReport(sources_[index], outcome, {readable[next], readable[next + 1]});
        next += 2;
        if (!part.empty())
            message += (message.empty() ? "" : "\n\n") + part;
    }
    if (!message.empty())
        framework::MsgBox(message);
}

std::string ExtractionRun::sourceReport(const std::string &source, const Outcome &outcome,
                                        std::array<bool, 2> read) const {
    const std::string base = baseName(source);
    const std::string files[] = {base + "R.jpg", base + "L.jpg"};
    std::string pictures;
    for (size_t i = 0; i < 2; ++i) {
        if (read[i])
            continue;
        std::string why = whyUnreadable(files[i]);
        if (why.empty())
            why = "could not be read";
        pictures += '\n' + displayName(files[i]) + " " + why + ".";
    }
    if (pictures.empty() && olderThanItsSource(files[0], source))
        pictures = '\n' + displayName(files[0]) +
                   " was not replaced: it existed already and is older than the MPO file, so it "
                   "may show an earlier picture. Please move it away and run exiftool again.";
    if (pictures.empty())
        return "";
    std::string part = "The pictures of " + displayName(source) + " could not be extracted.";
    if (outcome.exiftoolMissing)
        return part + " exiftool is not installed or cannot be found: please install it first.";
    if (outcome.timedOut)
        part += "\nexiftool was stopped after " + framework::CStr(outcome.timeOutSeconds) +
                " s without having finished.";
    else if (outcome.signal != 0)
        part += "\nexiftool was ended by signal " + framework::CStr(outcome.signal) + ".";
    part += pictures;
    if (!outcome.errors.empty())
        part += "\nexiftool says: " + outcome.errors;
    return part;
}

}  // namespace kelvaro
