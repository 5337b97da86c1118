// The list mode: running a step over the list's items, and the files a drop adds to it.
#include "listmode.h"

#include "listitems.h"

#include "framework/dragitem.h"
#include "framework/eventloop.h"
#include "framework/strings.h"

#include <utility>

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

// The text that dropped files follow, each on a line of its own: "done", which "process list"
// leaves, gives way to them, and a last line typed without its line break gets one.
std::string textBeforeDrops(const std::string &text) {
    if (text == "done")
        return "";
    if (!text.empty() && !text.ends_with(framework::Chr(13)))
        return text + framework::Chr(13);
    return text;
}

}  // namespace

bool runList(const std::string &list, size_t linesPerItem, const int32_t &flag,
             const std::function<void(const std::vector<std::string> &shellPaths)> &start,
             const std::function<bool()> &mustStop, ListReport &report) {
    ListItems items(list, linesPerItem);
    if (items.size() == 0) {
        report.add(linesPerItem == 1 ? "please drag one mpo file into the drop field"
                                     : "please drag more than 2 mpo files into the drop field");
        return false;
    }
    size_t position = 0;
    while (position < items.size()) {
        if (mustStop())
            return false;
        if (flag == 0) {
            if (const auto paths = items.item(position))
                start(*paths);
            position += 1;
        }
        yieldOnce(flag);
    }
    // An extraction reports once its commands have ended, after its step has returned.
    while (report.awaiting()) {
        if (mustStop())
            return false;
        framework::RuntimeWaitForEvents(WaitSlice);
    }
    report.add(items.skippedMessage());
    return true;
}

std::string addDroppedFiles(framework::DragItem &obj, framework::TextArea &field) {
    if (!obj.FolderItemAvailable())
        return "";
    std::string leftOut;
    bool firstLine = true;
    do {
        if (!obj.FolderItemAvailable())
            continue;
        const std::string path = obj.FolderItem()->ShellPath();
        if (!fitsTheList(path)) {
            leftOut += '\n' + obj.FolderItem()->NativePath();
            continue;
        }
        const std::string &text = field.Text();
        field.setText((std::exchange(firstLine, false) ? textBeforeDrops(text) : text) + path +
                      framework::Chr(13));
        framework::RuntimeBackgroundTask();
    } while (obj.NextItem());
    if (leftOut.empty())
        return "";
    return "These files were left out of the list, since their names hold a line break, a Unicode "
           "line or paragraph separator, a no-break space or bytes that are not UTF-8 text, which "
           "the list cannot keep as they are; please rename them:" + leftOut;
}

}  // namespace kelvaro
