// The main window's list mode: the drop field and the two buttons that run the extraction and
// the prints over its files, item after item.
#include "window1.h"

#include "listmode.h"
#include "selection.h"
#include "steprun.h"

#include "framework/dialogs.h"

#include <memory>

namespace kelvaro {

namespace {

// Makes each item of the drop field the sources in turn and runs the chosen layout's step on it;
// what the steps tell goes into report.
bool runListOf(Window1 &w, const StepRun &run, const int32_t &flag,
               const std::shared_ptr<ListReport> &report, void (Window1::*pairStep)(),
               void (Window1::*singleStep)()) {
    const bool loreo = w.loreoChosen();
    return runList(w.ui().dropfeld->Text(), loreo ? 1 : 2, flag,
                   [&](const std::vector<std::string> &shellPaths) {
                       w.bildpfad1 = shellPaths.front();
                       if (!loreo)
                           w.bildpfad2 = shellPaths.back();
                       w.runListStep(loreo ? singleStep : pairStep, report);
                   },
                   [&run] { return run.mustStop(); }, *report);
}

// The run's one message, unless the user has ended the run by quitting or closing the window.
void tellAtTheEnd(const StepRun &run, const ListReport &report) {
    if (const std::string message = report.message(); !message.empty() && !run.mustStop())
        framework::MsgBox(message);
}

}  // namespace

void Window1::runListStep(void (Window1::*step)(), const std::shared_ptr<ListReport> &report) {
    listReportHandedOver_ = report;
    (this->*step)();
    // A step that did not take it leaves it to no other.
    listReportHandedOver_.reset();
}

void Window1::dropfeld_Open() { acceptSourceDrops(*ui().dropfeld); }

void Window1::dropfeld_DropObject(framework::DragItem &obj, int32_t) {
    if (const std::string leftOut = addDroppedFiles(obj, *ui().dropfeld); !leftOut.empty())
        framework::MsgBox(leftOut);
}

// A list button clicked again while its own run waits does nothing. A run stops at no message:
// it tells once, at its end; "exiftool list" ends once its last extraction has reported.
void Window1::PushButton8_Action() {
    if (extractionListRuns_ != 0)
        return;
    const StepRun run(*this, extractionListRuns_, nullptr);
    const auto report = std::make_shared<ListReport>();
    runListOf(*this, run, Rprogress, report, &Window1::Runexif, &Window1::Runexif2);
    tellAtTheEnd(run, *report);
}

void Window1::PushButton9_Action() {
    if (printListRuns_ != 0)
        return;
    const StepRun run(*this, printListRuns_, nullptr);
    const auto report = std::make_shared<ListReport>();
    if (runListOf(*this, run, Pprogress, report, &Window1::process, &Window1::process2))
        ui().dropfeld->setText("done");
    tellAtTheEnd(run, *report);
}

}  // namespace kelvaro
