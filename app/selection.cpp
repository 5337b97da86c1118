// Choosing the source files (dialog and drops) and the layout mode.
#include "selection.h"

#include "samples.h"

#include "framework/dialogs.h"
#include "framework/dragitem.h"
#include "window1.h"

namespace kelvaro {

using framework::Canvas;
using framework::RadioButton;
using framework::RectControl;
using framework::TextField;

void acceptSourceDrops(RectControl &control) {
    control.AcceptPictureDrop();
    control.AcceptFileDrop("image/mpo");
    control.AcceptTextDrop();
}

void Window1::tpfad1_Open() { acceptSourceDrops(*controlByName("tpfad1")); }
void Window1::PushButton5_Open() { acceptSourceDrops(*controlByName("PushButton5")); }
void Window1::PushButton7_Open() { acceptSourceDrops(*controlByName("PushButton7")); }
void Window1::tpfad2_Open() { acceptSourceDrops(*controlByName("tpfad2")); }
namespace {

// Stores a chosen file's shell path as the source's path and shows it in its field. Nil or a
// file that does not exist changes nothing.
void choose(const framework::Ref<framework::FolderItem> &file, std::string &path,
            framework::TextField &field) {
    if (!file || !file->Exists())
        return;
    path = file->ShellPath();
    field.setText(path);
}

// Only the drop's first item counts, and only when it is a file.
framework::Ref<framework::FolderItem> droppedFile(framework::DragItem &obj) {
    return obj.FolderItemAvailable() ? obj.FolderItem() : nullptr;
}

}  // namespace

void Window1::PushButton5_Action() {
    choose(framework::GetOpenFolderItem(""), bildpfad1, *control<TextField>("tpfad1"));
}

void Window1::PushButton7_Action() {
    choose(framework::GetOpenFolderItem(""), bildpfad2, *control<TextField>("tpfad2"));
}

void Window1::tpfad1_DropObject(framework::DragItem &obj, int32_t) {
    choose(droppedFile(obj), bildpfad1, *control<TextField>("tpfad1"));
}

void Window1::PushButton5_DropObject(framework::DragItem &obj, int32_t) {
    choose(droppedFile(obj), bildpfad1, *control<TextField>("tpfad1"));
}

void Window1::PushButton7_DropObject(framework::DragItem &obj, int32_t) {
    choose(droppedFile(obj), bildpfad2, *control<TextField>("tpfad2"));
}

void Window1::tpfad2_DropObject(framework::DragItem &obj, int32_t) {
    choose(droppedFile(obj), bildpfad2, *control<TextField>("tpfad2"));
}

namespace {

// The mode is the radio buttons' state; the second source's controls show only for photoscope.
void showLayoutMode(Window1 &w, bool loreo) {
    w.control<RadioButton>(loreo ? "RadioButton1" : "RadioButton2")->setValue(true);
    w.control<RadioButton>(loreo ? "RadioButton2" : "RadioButton1")->setValue(false);
    w.control<Canvas>("Canvas5")->setBackdrop(loreo ? dummy_D() : dummy_E());
    for (const char *name : {"PushButton7", "tpfad2", "Canvas3", "Canvas4"})
        w.control<RectControl>(name)->setVisible(!loreo);
}

}  // namespace

void Window1::RadioButton1_Action() { showLayoutMode(*this, true); }

void Window1::RadioButton2_Action() { showLayoutMode(*this, false); }

}  // namespace kelvaro
