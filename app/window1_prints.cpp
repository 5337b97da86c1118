// The main window's "process jpg": the print of the chosen layout from the chosen MPO files.
#include "window1.h"

#include "messages.h"
#include "picturenames.h"
#include "printsaving.h"
#include "printsources.h"
#include "samples.h"
#include "stretchedpaint.h"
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

// What the canvas shows, as a picture of the size it is shown at; nil for a canvas that shows
// nothing.
Ref<Picture> standIn(const Canvas &canvas) {
    if (!canvas.Backdrop())
        return nullptr;
    const Ref<Picture> shown = Picture::New(canvas.Width() - 1, canvas.Height() - 1, 32);
    if (shown)
        paintStretched(canvas, *shown->Graphics());
    return shown;
}

// Before new sources are read, the canvases let go of the pictures they replace: held until the
// new ones come, the old sources and print and the new ones would all be in memory at once, and a
// second print would need half as much again as the first. The canvases of the sources show what
// they showed, from copies of the size shown, until the new sources come. The preview lets its
// print go and stays empty until the new print comes; a sample stays, as it is kept anyway.
void letOldPicturesGo(std::initializer_list<Ref<Canvas>> sourceCanvases, Canvas &preview) {
    for (const Ref<Canvas> &canvas : sourceCanvases)
        canvas->setBackdrop(standIn(*canvas));
    if (preview.Backdrop() != dummy_D() && preview.Backdrop() != dummy_E())
        preview.setBackdrop(nullptr);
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
    const PrintSources sources = readPhotoscopeSources(
        path1, path2, extractionListRuns_ != 0, Meanwhile::AnswerEvents, [this] {
            letOldPicturesGo({ui().Canvas1, ui().Canvas2, ui().Canvas3, ui().Canvas4},
                             *ui().Canvas5);
        });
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
        readLoreoSources(path, extractionListRuns_ != 0, Meanwhile::AnswerEvents, [this] {
            letOldPicturesGo({ui().Canvas2, ui().Canvas1}, *ui().Canvas5);
        });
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
