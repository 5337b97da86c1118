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
using framework::Ref;
using framework::TextField;

void acceptSourceDrops(RectControl &control) {
    control.AcceptPictureDrop();
    control.AcceptFileDrop("image/mpo");
    control.AcceptTextDrop();
}

void Window1::tpfad1_Open() { acceptSourceDrops(*ui().tpfad1); }
void Window1::PushButton5_Open() { acceptSourceDrops(*ui().PushButton5); }
void Window1::PushButton7_Open() { acceptSourceDrops(*ui().PushButton7); }
void Window1::tpfad2_Open() { acceptSourceDrops(*ui().tpfad2); }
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
    choose(framework::GetOpenFolderItem(""), bildpfad1, *ui().tpfad1);
}

void Window1::PushButton7_Action() {
    choose(framework::GetOpenFolderItem(""), bildpfad2, *ui().tpfad2);
}

void Window1::tpfad1_DropObject(framework::DragItem &obj, int32_t) {
    choose(droppedFile(obj), bildpfad1, *ui().tpfad1);
}

void Window1::PushButton5_DropObject(framework::DragItem &obj, int32_t) {
    choose(droppedFile(obj), bildpfad1, *ui().tpfad1);
}

void Window1::PushButton7_DropObject(framework::DragItem &obj, int32_t) {
    choose(droppedFile(obj), bildpfad2, *ui().tpfad2);
}

void Window1::tpfad2_DropObject(framework::DragItem &obj, int32_t) {
    choose(droppedFile(obj), bildpfad2, *ui().tpfad2);
}

namespace {

// The mode is the radio buttons' state; the second source's controls show only for photoscope.
void showLayoutMode(Window1 &w, bool loreo) {
    const Window1Controls &ui = w.ui();
    (loreo ? ui.RadioButton1 : ui.RadioButton2)->setValue(true);
    (loreo ? ui.RadioButton2 : ui.RadioButton1)->setValue(false);
    ui.Canvas5->setBackdrop(loreo ? dummy_D() : dummy_E());
    for (const Ref<RectControl> &control :
         {Ref<RectControl>(ui.PushButton7), Ref<RectControl>(ui.tpfad2),
          Ref<RectControl>(ui.Canvas3), Ref<RectControl>(ui.Canvas4)})
        control->setVisible(!loreo);
}

}  // namespace

void Window1::RadioButton1_Action() { showLayoutMode(*this, true); }

void Window1::RadioButton2_Action() { showLayoutMode(*this, false); }

}  // namespace kelvaro
