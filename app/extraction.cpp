// The extraction's command lines, its start ("run exiftool" in either layout) and its check.
#include "extraction.h"

#include "sourcefiles.h"
#include "window1.h"

#include "framework/dialogs.h"
#include "framework/folderitem.h"
#include "framework/strings.h"

#include <span>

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

// exiftool takes a "%" in the name after -o for a format code and would write elsewhere.
bool refuseNamesWithPercent(const std::vector<std::string> &shellPaths) {
    std::string names;
    for (const std::string &path : shellPaths)
        if (path.find('%') != std::string::npos)
            names += "\n" + displayName(path);
    if (names.empty())
        return false;
    framework::MsgBox("exiftool cannot write the pictures beside a file whose name holds %. "
                      "Please rename it and try again:" + names);
    return true;
}

// One runner of an extraction: which source it splits, into which picture, and where the
// window keeps it and shows its process number.
struct RunnerRow {
    framework::Ref<MyCmd> Window1::*property;
    size_t source;
    std::string (*command)(const std::string &);
    framework::Ref<framework::StaticText> Window1Controls::*label;
};

const RunnerRow photoscopeRows[] = {
    {&Window1::pMyCmd, 0, rightImageCommand, &Window1Controls::StaticText1},
    {&Window1::pMyCmd2, 0, leftImageCommand, &Window1Controls::StaticText1},
    {&Window1::pMyCmd3, 1, rightImageCommand, &Window1Controls::StaticText2},
    {&Window1::pMyCmd4, 1, leftImageCommand, &Window1Controls::StaticText2},
};

const RunnerRow loreoRows[] = {
    {&Window1::pMyCmd, 0, rightImageCommand, &Window1Controls::StaticText1},
    {&Window1::pMyCmd2, 0, leftImageCommand, &Window1Controls::StaticText1},
};

void startRunners(Window1 &w, std::span<const RunnerRow> rows,
                  const std::vector<std::string> &sources) {
    w.Rprogress = 1;
    w.showWheel(true);
    auto extraction = std::make_shared<ExtractionRun>(sources);
    for (const RunnerRow &row : rows) {
        framework::Ref<MyCmd> &property = w.*row.property;
        property = framework::make<MyCmd>(framework::InterfaceRef<ifMyCmd>(&w));
        extraction->attach(*property, row.source);
        property->TimeOut = 120000;
        property->Execute(row.command(sources[row.source]));
        (w.ui().*row.label)
            ->setText("Shell process " + framework::CStr(property->PID()) + " has been running");
    }
}

}  // namespace

std::string rightImageCommand(const std::string &shellPath) {
    return "exiftool -trailer:all= " + shellPath + " -o " + baseName(shellPath) + "R.jpg";
}

std::string leftImageCommand(const std::string &shellPath) {
    return "exiftool  " + shellPath + "  -mpimage2 -b > " + baseName(shellPath) + "L.jpg";
}

void ExtractionRun::attach(MyCmd &runner, size_t sourceIndex) {
    runners_[&runner] = sourceIndex;
    outcomes_[sourceIndex];
    runner.whenCompleted(
        [extraction = shared_from_this()](MyCmd &ended) { extraction->runnerCompleted(ended); });
}

void ExtractionRun::runnerCompleted(MyCmd &runner) {
    const auto it = runners_.find(&runner);
    if (it == runners_.end())
        return;
    Outcome &outcome = outcomes_[it->second];
    outcome.exiftoolMissing |= runner.ErrorCode() == 127;
    if (std::string lines = errorLines(runner.Transcript()); !lines.empty())
        outcome.errors += (outcome.errors.empty() ? "" : "\n") + lines;
    runners_.erase(it);
    if (runners_.empty())
        report();
}

void ExtractionRun::report() {
    std::vector<std::string> pictures;
    for (const auto &[index, outcome] : outcomes_) {
        const std::string base = baseName(sources_[index]);
        removeIfEmpty(base + "L.jpg");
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

void Window1::PushButton1_Action() {
    if (loreoChosen())
        Runexif2();
    else
        Runexif();
}

void Window1::Runexif() {
    if (!bothSourcesChosen(bildpfad1, bildpfad2))
        return;
    if (refuseNamesWithPercent({bildpfad1, bildpfad2}))
        return;
    startRunners(*this, photoscopeRows, {bildpfad1, bildpfad2});
}

void Window1::Runexif2() {
    if (!sourceChosen(bildpfad1))
        return;
    if (refuseNamesWithPercent({bildpfad1}))
        return;
    startRunners(*this, loreoRows, {bildpfad1});
}

}  // namespace kelvaro
