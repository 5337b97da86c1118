// The list mode: running a step over the list's items, and the files a drop adds to it.
#include "listmode.h"

#include "listitems.h"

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

}  // namespace

bool runList(const std::string &list, size_t linesPerItem, const int32_t &flag,
             const std::function<void(const std::vector<std::string> &shellPaths)> &start,
             const std::function<bool()> &mustStop) {
    ListItems items(list, linesPerItem);
    if (items.size() == 0) {
        framework::MsgBox(linesPerItem == 1 ? "please drag one mpo file into the drop field"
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
    if (const std::string skipped = items.skippedMessage(); !skipped.empty())
        framework::MsgBox(skipped);
    return true;
}

void addDroppedFiles(framework::DragItem &obj, framework::TextArea &field) {
    if (!obj.FolderItemAvailable())
        return;
    std::string leftOut;
    do {
        if (!obj.FolderItemAvailable())
            continue;
        const std::string path = obj.FolderItem()->ShellPath();
        if (!fitsTheList(path)) {
            leftOut += '\n' + obj.FolderItem()->NativePath();
            continue;
        }
        field.setText(field.Text() + path + framework::Chr(13));
        framework::RuntimeBackgroundTask();
    } while (obj.NextItem());
    if (!leftOut.empty())
        framework::MsgBox("These files were left out of the list, since their names hold a line "
                          "break or bytes that are not UTF-8 text; please rename them:" + leftOut);
}

}  // namespace kelvaro
