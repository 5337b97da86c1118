// The main window's source controls: the select buttons and path fields (dialog and drops) and
// the layout mode's radio buttons.
#include "window1.h"

#include "samples.h"
#include "selection.h"

#include "framework/dialogs.h"

namespace kelvaro {

using framework::Ref;
using framework::RectControl;

void Window1::tpfad1_Open() { acceptSourceDrops(*ui().tpfad1); }
void Window1::PushButton5_Open() { acceptSourceDrops(*ui().PushButton5); }
void Window1::PushButton7_Open() { acceptSourceDrops(*ui().PushButton7); }
void Window1::tpfad2_Open() { acceptSourceDrops(*ui().tpfad2); }

void Window1::PushButton5_Action() {
    chooseSource(framework::GetOpenFolderItem(""), bildpfad1, *ui().tpfad1);
}

void Window1::PushButton7_Action() {
    chooseSource(framework::GetOpenFolderItem(""), bildpfad2, *ui().tpfad2);
}

void Window1::tpfad1_DropObject(framework::DragItem &obj, int32_t) {
    chooseSource(droppedFile(obj), bildpfad1, *ui().tpfad1);
}

void Window1::PushButton5_DropObject(framework::DragItem &obj, int32_t) {
    chooseSource(droppedFile(obj), bildpfad1, *ui().tpfad1);
}

void Window1::PushButton7_DropObject(framework::DragItem &obj, int32_t) {
    chooseSource(droppedFile(obj), bildpfad2, *ui().tpfad2);
}

void Window1::tpfad2_DropObject(framework::DragItem &obj, int32_t) {
    chooseSource(droppedFile(obj), bildpfad2, *ui().tpfad2);
}

namespace {

// The mode is the radio buttons' state; the second source's controls show only for photoscope.
void showLayoutMode(const Window1Controls &ui, bool loreo) {
    (loreo ? ui.RadioButton1 : ui.RadioButton2)->setValue(true);
    (loreo ? ui.RadioButton2 : ui.RadioButton1)->setValue(false);
    ui.Canvas5->setBackdrop(loreo ? dummy_D() : dummy_E());
    for (const Ref<RectControl> &control :
         {Ref<RectControl>(ui.PushButton7), Ref<RectControl>(ui.tpfad2),
          Ref<RectControl>(ui.Canvas3), Ref<RectControl>(ui.Canvas4)})
        control->setVisible(!loreo);
}

}  // namespace

void Window1::RadioButton1_Action() { showLayoutMode(ui(), true); }

void Window1::RadioButton2_Action() { showLayoutMode(ui(), false); }

}  // namespace kelvaro
