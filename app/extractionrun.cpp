// The runs of extractions: which are unfinished, what their runners told, and the report.
#include "extractionrun.h"

#include "sourcefiles.h"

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

// Whether anything stands at that shell path (a link counts, even one that leads nowhere).
bool standsThere(const std::string &shellPath) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    struct stat st;
    return file && lstat(file->NativePath().c_str(), &st) == 0;
}

// Removes the plain file at that shell path when `when` holds for its size.
void removePlainFileIf(const std::string &shellPath, bool (*when)(off_t size)) {
    auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    struct stat st;
    if (file && lstat(file->NativePath().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        when(st.st_size))
        unlink(file->NativePath().c_str());
}

// The shell's ">" makes the L file even when exiftool writes nothing; an empty one goes.
void removeIfEmpty(const std::string &shellPath) {
    removePlainFileIf(shellPath, [](off_t size) { return size == 0; });
}

}  // namespace

std::shared_ptr<ExtractionRun> ExtractionRun::start(std::vector<std::string> shellPaths,
                                                    int32_t fitWidth, int32_t fitHeight,
                                                    ReportTo reportTo) {
    return unfinished().emplace_back(std::make_shared<ExtractionRun>(
        std::move(shellPaths), fitWidth, fitHeight, std::move(reportTo)));
}

ExtractionRun::ExtractionRun(std::vector<std::string> shellPaths, int32_t fitWidth,
                             int32_t fitHeight, ReportTo reportTo)
    : sources_(std::move(shellPaths)), fitWidth_(fitWidth), fitHeight_(fitHeight),
      reportTo_(std::move(reportTo)) {
    for (const std::string &source : sources_)
        existed_.push_back({standsThere(pictureShellPath(source, 0)),
                            standsThere(pictureShellPath(source, 1))});
}

void ExtractionRun::attach(const framework::Ref<MyCmd> &runner, size_t sourceIndex,
                           size_t position) {
    runners_[runner.get()] = {runner, sourceIndex, position};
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
    const Attached &attached = it->second;
    Outcome &outcome = outcomes_[attached.source];
    const int32_t status = runner.ErrorCode();
    outcome.exiftoolMissing |= status == 127;
    const bool signalled = status > 128 && status < 128 + 65;
    if (runner.TimedOut()) {
        outcome.timedOut = true;
        outcome.timeOutSeconds = runner.TimeOut / 1000;
    } else if (signalled) {
        outcome.signal = status - 128;
    }
    if (runner.TimedOut() || signalled) {
        outcome.endedEarly[attached.position] = true;
        removeCutShort(attached.source, attached.position);
    }
    if (std::string lines = errorLines(runner.Transcript()); !lines.empty())
        outcome.errors += (outcome.errors.empty() ? "" : "\n") + lines;
    runners_.erase(it);
    if (!runners_.empty())
        return;
    // Where the report goes may show a message, during which the program can quit: this run is
    // finished and no longer listed by then.
    const auto self = shared_from_this();
    std::erase(unfinished(), self);
    report();
}

bool ExtractionRun::extracting(const std::string &shellPath) {
    for (const auto &run : unfinished())
        for (const auto &[runner, attached] : run->runners_)
            if (run->sources_[attached.source] == shellPath)
                return true;
    return false;
}

void ExtractionRun::endAll() {
    for (const auto &run : std::exchange(unfinished(), {})) {
        for (const auto &[runner, attached] : run->runners_)
            run->removeCutShort(attached.source, attached.position);
        run->removeEmptyPictures();
        run->runners_.clear();
    }
}

void ExtractionRun::removeEmptyPictures() const {
    for (const auto &[index, outcome] : outcomes_)
        removeIfEmpty(pictureShellPath(sources_[index], 1));
}

void ExtractionRun::removeCutShort(size_t source, size_t position) const {
    if (!existed_[source][position])
        removePlainFileIf(pictureShellPath(sources_[source], position), [](off_t) { return true; });
}

void ExtractionRun::report() {
    removeEmptyPictures();
    // Both pictures of every source are read side by side, each answering why it cannot be read.
    std::vector<std::string> pictures;
    for (const auto &[index, outcome] : outcomes_) {
        pictures.push_back(pictureShellPath(sources_[index], 0));
        pictures.push_back(pictureShellPath(sources_[index], 1));
    }
    const std::vector<framework::PictureProblem> problems =
        pictureProblems(pictures, fitWidth_, fitHeight_, framework::Meanwhile::AnswerEvents);
    std::string message;
    size_t next = 0;
    for (const auto &[index, outcome] : outcomes_) {
        const std::string part =
            sourceReport(index, outcome, {problems[next], problems[next + 1]});
        next += 2;
        if (!part.empty())
            message += (message.empty() ? "" : "\n\n") + part;
    }
    reportTo_(message);
}

std::string ExtractionRun::sourceReport(size_t index, const Outcome &outcome,
                                        std::array<framework::PictureProblem, 2> problems) const {
    const std::string &source = sources_[index];
    // exiftool never replaces a right picture, and a left one that existed was cut short by an
    // ended command: either stays in the way of the next extraction.
    const auto inTheWay = [&](size_t position) {
        return existed_[index][position] && (position == 0 || outcome.endedEarly[position]);
    };
    const char *const moveItAway = " Please move it away and run exiftool again.";
    std::string pictures;
    for (size_t i = 0; i < 2; ++i) {
        if (problems[i].reason == framework::PictureProblem::None)
            continue;
        const std::string file = pictureShellPath(source, i);
        std::string why = unreadableReason(file, problems[i]);
        if (problems[i].reason == framework::PictureProblem::Missing)
            if (std::string cause = whyNotExtracted(file, source, i); !cause.empty())
                why = std::move(cause);
        if (inTheWay(i) && why.find("does not exist") != 0)
            pictures += '\n' + displayName(file) +
                        (i == 0 ? " was not replaced: it existed already and " + why + "."
                                : " existed already and " + why +
                                      ": exiftool was ended while it wrote it.") +
                        moveItAway;
        else
            pictures += '\n' + displayName(file) + " " + why + ".";
    }
    const std::string right = pictureShellPath(source, 0);
    if (pictures.empty() && existed_[index][0] &&
        storedIn(right, source, 0) == framework::StoredPicture::Different)
        pictures = '\n' + displayName(right) +
                   " was not replaced: it existed already and is not the first picture of " +
                   displayName(source) + ", so it shows another photo." + moveItAway;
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
