// The list mode: MPO files dropped onto the drop field, one shell path per line, and the two
// buttons that run the extraction and the prints over them, item after item.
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

// A line break inside a path would split it into wrong lines of the list.
bool fitsOnOneLine(const std::string &path) {
    return path.find('\r') == std::string::npos && path.find('\n') == std::string::npos;
}

// Runs step over the drop list: pairs of lines for photoscope, single lines for loreo, each
// started only once flag has gone back to 0. Answers whether the list was long enough to run.
bool runList(Window1 &w, const int32_t &flag, void (Window1::*pairStep)(),
             void (Window1::*singleStep)()) {
    const std::vector<std::string> lines =
        framework::Split(w.control<framework::TextArea>("dropfeld")->Text(), framework::Chr(13));
    const size_t highest = lines.size() - 1;
    const bool loreo = w.control<framework::RadioButton>("RadioButton1")->Value();
    size_t position = 0;
    if (!loreo) {
        if (highest < 2) {
            framework::MsgBox("please drag more than 2 mpo files into the drop field");
            return false;
        }
        while (position < highest - 1) {
            if (flag == 0) {
                w.bildpfad1 = lines[position];
                w.bildpfad2 = lines[position + 1];
                position += 2;
                (w.*pairStep)();
            }
            yieldOnce(flag);
        }
        return true;
    }
    if (highest < 1) {
        framework::MsgBox("please drag one mpo file into the drop field");
        return false;
    }
    while (position < highest) {
        if (flag == 0) {
            w.bildpfad1 = lines[position];
            position += 1;
            (w.*singleStep)();
        }
        yieldOnce(flag);
    }
    return true;
}

}  // namespace

void Window1::dropfeld_Open() { acceptSourceDrops(*controlByName("dropfeld")); }

// Appends every dropped file as one line.
void Window1::dropfeld_DropObject(framework::DragItem &obj, int32_t) {
    if (!obj.FolderItemAvailable())
        return;
    auto field = control<framework::TextArea>("dropfeld");
    std::string leftOut;
    do {
        if (!obj.FolderItemAvailable())
            continue;
        const std::string path = obj.FolderItem()->ShellPath();
        if (!fitsOnOneLine(path)) {
            leftOut += "\n" + obj.FolderItem()->NativePath();
            continue;
        }
        field->setText(field->Text() + path + framework::Chr(13));
        framework::RuntimeBackgroundTask();
    } while (obj.NextItem());
    if (!leftOut.empty())
        framework::MsgBox("These files were left out of the list, since their names hold a line "
                          "break; please rename them:" + leftOut);
}

void Window1::PushButton8_Action() { runList(*this, Rprogress, &Window1::Runexif, &Window1::Runexif2); }

void Window1::PushButton9_Action() {
    if (runList(*this, Pprogress, &Window1::process, &Window1::process2))
        control<framework::TextArea>("dropfeld")->setText("done");
}

}  // namespace kelvaro
