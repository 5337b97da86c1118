// The main window's "process jpg": the print of the chosen layout from the chosen MPO files.
#include "window1.h"

#include "messages.h"
#include "picturenames.h"
#include "printsaving.h"
#include "printsources.h"
#include "steprun.h"

#include "framework/eventloop.h"

#include <initializer_list>

namespace kelvaro {

namespace {

using framework::Canvas;
using framework::Meanwhile;
using framework::Picture;
using framework::Ref;

// Shows the pictures that were read; none are while an extraction may still be writing them, and
// the canvases keep what the extraction shows.
void showPictures(std::initializer_list<Ref<Canvas>> canvases,
                  const std::vector<Ref<Picture>> &pictures) {
    if (pictures.empty())
        return;
    size_t i = 0;
    for (const Ref<Canvas> &canvas : canvases)
        canvas->setBackdrop(pictures[i++]);
}

// The print of the MPO file at mpoPath in the preview and in the file at printPath, or the message
// that says why there is none. The save does with events what meanwhile says.
void showAndSave(Window1 &w, const StepMessages &messages, const ComposedPrint &composed,
                 const std::string &mpoPath, const std::string &printPath, Meanwhile meanwhile) {
    if (!composed.print)
        return messages.tell(notMadeMessage(composed.failure, mpoPath));
    w.ui().Canvas5->setBackdrop(composed.print);
    messages.tell(savePrint(composed.print, printPath, meanwhile));
}

}  // namespace

// Clicked again while its print is being made (the print lets events run), it does nothing.
void Window1::PushButton6_Action() {
    if (Pprogress != 0)
        return;
    if (loreoChosen())
        process2();
    else
        process();
}

void Window1::process() {
    const StepMessages messages = takeStepMessages();
    const std::string path1 = bildpfad1, path2 = bildpfad2;
    if (const std::string unchosen = unchosenSourcesMessage(path1, path2); !unchosen.empty())
        return messages.tell(unchosen);
    // Reading, composing and saving a print takes long enough that clicks, ticks and Quit must
    // not wait for it: the calls that take long answer events meanwhile.
    const StepRun run(*this, Pprogress, ui().ProgressWheel1);
    const PrintSources sources =
        readPhotoscopeSources(path1, path2, extractionListRuns_ != 0, Meanwhile::AnswerEvents);
    const std::vector<Ref<Picture>> &p = sources.pictures;
    showPictures({ui().Canvas1, ui().Canvas2, ui().Canvas3, ui().Canvas4}, p);
    if (sources.problem.cause != PrintSourcesProblem::None)
        return messages.tell(printSourcesMessage(sources.problem));

    const auto afterEachRow = [&run] {
        framework::RuntimeBackgroundTask();
        return run.mustStop();
    };
    const ComposedPrint composed =
        composePhotoscope(p[0], p[1], p[2], p[3], afterEachRow, Meanwhile::AnswerEvents);
    if (!run.mustStop())
        showAndSave(*this, messages, composed, path1, photoscopePrintPath(path1),
                    Meanwhile::AnswerEvents);
}

void Window1::process2() {
    const StepMessages messages = takeStepMessages();
    const std::string path = bildpfad1;
    if (const std::string unchosen = unchosenSourceMessage(path); !unchosen.empty())
        return messages.tell(unchosen);
    const StepRun run(*this, Pprogress, ui().ProgressWheel1);
    const PrintSources sources =
        readLoreoSources(path, extractionListRuns_ != 0, Meanwhile::AnswerEvents);
    const std::vector<Ref<Picture>> &p = sources.pictures;
    // The right picture shows where the photoscope layout shows the first file's left one.
    showPictures({ui().Canvas2, ui().Canvas1}, p);
    if (sources.problem.cause != PrintSourcesProblem::None)
        return messages.tell(printSourcesMessage(sources.problem));

    // The wheel tells the user that the print is still being made while the pictures, already
    // shown, are magnified into it and the print is saved.
    showWheel(true);
    const ComposedPrint composed = composeLoreo(p[0], p[1], Meanwhile::AnswerEvents);
    if (!run.mustStop())
        showAndSave(*this, messages, composed, path, loreoPrintPath(path), Meanwhile::AnswerEvents);
}

}  // namespace kelvaro
