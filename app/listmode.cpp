// The list mode: MPO files dropped onto the drop field, one shell path per line, and the two
// buttons that run the extraction and the prints over them, item after item.
#include "listitems.h"
#include "selection.h"
#include "window1.h"

#include "framework/dialogs.h"
#include "framework/dragitem.h"
#include "framework/eventloop.h"
#include "framework/strings.h"

namespace kelvaro {

namespace {

// While a step's flag is set the loop waits for the events that clear it, without spinning.
constexpr int WaitSlice = 50;

// One pass's yield; while a step is under way it sleeps until an event comes rather than spin.
void yieldOnce(const int32_t &flag) {
    if (flag == 0)
        framework::RuntimeBackgroundTask();
    else
        framework::RuntimeWaitForEvents(WaitSlice);
}

// Runs step over the drop list: pairs of lines for photoscope, single lines for loreo, each
// started only once flag has gone back to 0. Lines that may not be handed over are skipped and
// named in one message at the end. Answers whether the list was long enough to run.
bool runList(Window1 &w, const int32_t &flag, void (Window1::*pairStep)(),
             void (Window1::*singleStep)()) {
    const bool loreo = w.loreoChosen();
    ListItems items(w.ui().dropfeld->Text(), loreo ? 1 : 2);
    if (items.size() == 0) {
        framework::MsgBox(loreo ? "please drag one mpo file into the drop field"
                                : "please drag more than 2 mpo files into the drop field");
        return false;
    }
    size_t position = 0;
    while (position < items.size()) {
        if (flag == 0) {
            if (const auto paths = items.item(position)) {
                w.bildpfad1 = paths->front();
                if (!loreo)
                    w.bildpfad2 = paths->back();
                (w.*(loreo ? singleStep : pairStep))();
            }
            position += 1;
        }
        yieldOnce(flag);
    }
    if (const std::string skipped = items.skippedMessage(); !skipped.empty())
        framework::MsgBox(skipped);
    return true;
}

}  // namespace

void Window1::dropfeld_Open() { acceptSourceDrops(*ui().dropfeld); }

// Appends every dropped file as one line.
void Window1::dropfeld_DropObject(framework::DragItem &obj, int32_t) {
    if (!obj.FolderItemAvailable())
        return;
    auto field = ui().dropfeld;
    std::string leftOut;
    do {
        if (!obj.FolderItemAvailable())
            continue;
        const std::string path = obj.FolderItem()->ShellPath();
        if (!fitsTheList(path)) {
            leftOut += "\n" + obj.FolderItem()->NativePath();
            continue;
        }
        field->setText(field->Text() + path + framework::Chr(13));
        framework::RuntimeBackgroundTask();
    } while (obj.NextItem());
    if (!leftOut.empty())
        framework::MsgBox("These files were left out of the list, since their names hold a line "
                          "break or bytes that are not UTF-8 text; please rename them:" + leftOut);
}

void Window1::PushButton8_Action() { runList(*this, Rprogress, &Window1::Runexif, &Window1::Runexif2); }

void Window1::PushButton9_Action() {
    if (runList(*this, Pprogress, &Window1::process, &Window1::process2))
        ui().dropfeld->setText("done");
}

}  // namespace kelvaro
