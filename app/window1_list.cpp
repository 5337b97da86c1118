// The main window's list mode: the drop field and the two buttons that run the extraction and
// the prints over its files, item after item.
#include "window1.h"

#include "listmode.h"
#include "selection.h"
#include "steprun.h"

namespace kelvaro {

namespace {

// Makes each item of the drop field the sources in turn and runs the chosen layout's step on it.
bool runListOf(Window1 &w, const StepRun &run, const int32_t &flag, void (Window1::*pairStep)(),
               void (Window1::*singleStep)()) {
    const bool loreo = w.loreoChosen();
    return runList(w.ui().dropfeld->Text(), loreo ? 1 : 2, flag,
                   [&](const std::vector<std::string> &shellPaths) {
                       w.bildpfad1 = shellPaths.front();
                       if (!loreo)
                           w.bildpfad2 = shellPaths.back();
                       (w.*(loreo ? singleStep : pairStep))();
                   },
                   [&run] { return run.mustStop(); });
}

}  // namespace

void Window1::dropfeld_Open() { acceptSourceDrops(*ui().dropfeld); }

void Window1::dropfeld_DropObject(framework::DragItem &obj, int32_t) {
    addDroppedFiles(obj, *ui().dropfeld);
}

// A list button clicked again while its own run waits does nothing.
void Window1::PushButton8_Action() {
    if (extractionListRuns_ != 0)
        return;
    const StepRun run(*this, extractionListRuns_, nullptr);
    runListOf(*this, run, Rprogress, &Window1::Runexif, &Window1::Runexif2);
}

void Window1::PushButton9_Action() {
    if (printListRuns_ != 0)
        return;
    const StepRun run(*this, printListRuns_, nullptr);
    if (runListOf(*this, run, Pprogress, &Window1::process, &Window1::process2))
        ui().dropfeld->setText("done");
}

}  // namespace kelvaro
