// The main window's "run exiftool": the runners of an extraction, kept by the window, each
// showing its process number in its source's label.
#include "window1.h"

#include "extraction.h"
#include "extractionrun.h"
#include "messages.h"

#include "framework/strings.h"

#include <span>

namespace kelvaro {

namespace {

// One runner of an extraction: which source it splits, into which picture, and where the
// window keeps it and shows its process number.
struct RunnerRow {
    // Each row assigns a fresh runner to this window member, so a later row naming the same member
    // would replace the earlier one.
    framework::Ref<MyCmd> Window1::*property;
    size_t source;
    size_t position;  // 0: the first picture, R; 1: the second, L
    // Builds the shell command line from the source path; in both tables position 0 uses
    // rightImageCommand and position 1 uses leftImageCommand.
    std::string (*command)(const std::string &);
    framework::Ref<framework::StaticText> Window1Controls::*label;
};

// Two sources, each split into two pictures, so four runners; both runners of a source write to
// that source's label, so the second row's text replaces the first's.
const RunnerRow photoscopeRows[] = {
    {&Window1::pMyCmd, 0, 0, rightImageCommand, &Window1Controls::StaticText1},
    {&Window1::pMyCmd2, 0, 1, leftImageCommand, &Window1Controls::StaticText1},
    {&Window1::pMyCmd3, 1, 0, rightImageCommand, &Window1Controls::StaticText2},
    {&Window1::pMyCmd4, 1, 1, leftImageCommand, &Window1Controls::StaticText2},
};

// One source split into two pictures, with both runners reporting in StaticText1.
const RunnerRow loreoRows[] = {
    {&Window1::pMyCmd, 0, 0, rightImageCommand, &Window1Controls::StaticText1},
    {&Window1::pMyCmd2, 0, 1, leftImageCommand, &Window1Controls::StaticText1},
};

// Every row's source must index into sources, because the command is built from
// sources[row.source].
void startRunners(Window1 &w, std::span<const RunnerRow> rows,
                  const std::vector<std::string> &sources, const StepMessages &messages) {
    w.Rprogress = 1;
    w.showWheel(true);
    const Window1::ThumbnailFit fit = w.thumbnailFit();
    // One extraction run is shared by all rows. Its report reaches the user through
    // messages.later(), so it can arrive after this function has returned.
    const auto extraction = ExtractionRun::start(
        sources, fit.width, fit.height, w.shownPictures(),
        [tell = messages.later()](const ExtractionReport &report) {
            tell(extractionMessage(report));
        });
    for (const RunnerRow &row : rows) {
        // This is a reference into the window, so the assignment below replaces the runner the
        // window keeps.
        framework::Ref<MyCmd> &property = w.*row.property;
        property = framework::make<MyCmd>(framework::InterfaceRef<ifMyCmd>(&w));
        // The runner is attached before Execute starts its process.
        extraction->attach(property, row.source, row.position);
        property->TimeOut = 120000;
        property->Execute(row.command(sources[row.source]));
        (w.ui().*row.label)
            ->setText("Shell process " + framework::CStr(property->PID()) + " has been running");
    }
}

}  // namespace

// A Loreo choice takes the one-source path; anything else takes the two-source path.
void Window1::PushButton1_Action() {
    if (loreoChosen())
        Runexif2();
    else
        Runexif();
}

void Window1::Runexif() {
    const StepMessages messages = takeStepMessages();
    // The checks run in order: unchosen sources first, then extraction problems. Either one
    // returns with its message before any runner or the wheel is started.
    if (const std::string unchosen = unchosenSourcesMessage(bildpfad1, bildpfad2); !unchosen.empty())
        return messages.tell(unchosen);
    if (const std::string problem = extractionProblem({bildpfad1, bildpfad2}); !problem.empty())
        return messages.tell(problem);
    startRunners(*this, photoscopeRows, {bildpfad1, bildpfad2}, messages);
}

void Window1::Runexif2() {
    const StepMessages messages = takeStepMessages();
    if (const std::string unchosen = unchosenSourceMessage(bildpfad1); !unchosen.empty())
        return messages.tell(unchosen);
    if (const std::string problem = extractionProblem({bildpfad1}); !problem.empty())
        return messages.tell(problem);
    startRunners(*this, loreoRows, {bildpfad1}, messages);
}

}  // namespace kelvaro
