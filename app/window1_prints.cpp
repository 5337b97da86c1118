// The main window's "process jpg": the print of the chosen layout from the chosen MPO files.
#include "window1.h"

#include "layouts.h"
#include "steprun.h"

#include "framework/dialogs.h"
#include "framework/eventloop.h"

#include <initializer_list>

namespace kelvaro {

namespace {

using framework::Canvas;
using framework::Meanwhile;
using framework::Picture;
using framework::Ref;

void showPictures(std::initializer_list<Ref<Canvas>> canvases,
                  const std::vector<Ref<Picture>> &pictures) {
    size_t i = 0;
    for (const Ref<Canvas> &canvas : canvases)
        canvas->setBackdrop(pictures[i++]);
}

void tellIfAny(const std::string &message) {
    if (!message.empty())
        framework::MsgBox(message);
}

// The print of the MPO file at mpoPath in the preview and in the file at printPath, or the message
// that says why there is none. The save does with events what meanwhile says.
void showAndSave(Window1 &w, const ComposedPrint &composed, const std::string &mpoPath,
                 const std::string &printPath, Meanwhile meanwhile) {
    if (!composed.print)
        return framework::MsgBox(notMadeMessage(composed.failure, mpoPath));
    w.ui().Canvas5->setBackdrop(composed.print);
    tellIfAny(savePrint(composed.print, printPath, meanwhile));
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
    if (!bothSourcesChosen(bildpfad1, bildpfad2))
        return;
    // Reading, composing and saving a print takes long enough that clicks, ticks and Quit must
    // not wait for it: the calls that take long answer events meanwhile.
    const StepRun run(*this, Pprogress, ui().ProgressWheel1);
    const PrintSources sources =
        readPhotoscopeSources(bildpfad1, bildpfad2, Meanwhile::AnswerEvents);
    const std::vector<Ref<Picture>> &p = sources.pictures;
    showPictures({ui().Canvas1, ui().Canvas2, ui().Canvas3, ui().Canvas4}, p);
    if (!sources.problem.empty())
        return framework::MsgBox(sources.problem);

    const auto afterEachRow = [&run] {
        framework::RuntimeBackgroundTask();
        return run.mustStop();
    };
    const ComposedPrint composed =
        composePhotoscope(p[0], p[1], p[2], p[3], afterEachRow, Meanwhile::AnswerEvents);
    if (!run.mustStop())
        showAndSave(*this, composed, bildpfad1, photoscopePrintPath(bildpfad1),
                    Meanwhile::AnswerEvents);
}

void Window1::process2() {
    if (!sourceChosen(bildpfad1))
        return;
    const StepRun run(*this, Pprogress, ui().ProgressWheel1);
    const PrintSources sources = readLoreoSources(bildpfad1, Meanwhile::AnswerEvents);
    const std::vector<Ref<Picture>> &p = sources.pictures;
    // The right picture shows where the photoscope layout shows the first file's left one.
    showPictures({ui().Canvas2, ui().Canvas1}, p);
    if (!sources.problem.empty())
        return framework::MsgBox(sources.problem);

    // The wheel tells the user that the print is still being made while the pictures, already
    // shown, are magnified into it and the print is saved.
    showWheel(true);
    const ComposedPrint composed = composeLoreo(p[0], p[1], Meanwhile::AnswerEvents);
    if (!run.mustStop())
        showAndSave(*this, composed, bildpfad1, loreoPrintPath(bildpfad1), Meanwhile::AnswerEvents);
}

}  // namespace kelvaro
