// Choosing the source files (dialog and drops) and the layout mode.
#include "selection.h"

#include "samples.h"
#include "window1.h"

namespace kelvaro {

using framework::Canvas;
using framework::RadioButton;
using framework::RectControl;

void acceptSourceDrops(RectControl &control) {
    control.AcceptPictureDrop();
    control.AcceptFileDrop("image/mpo");
    control.AcceptTextDrop();
}

void Window1::tpfad1_Open() { acceptSourceDrops(*controlByName("tpfad1")); }
void Window1::PushButton5_Open() { acceptSourceDrops(*controlByName("PushButton5")); }
void Window1::PushButton7_Open() { acceptSourceDrops(*controlByName("PushButton7")); }
void Window1::tpfad2_Open() { acceptSourceDrops(*controlByName("tpfad2")); }
void Window1::PushButton5_Action() {}
void Window1::PushButton7_Action() {}
void Window1::tpfad1_DropObject(framework::DragItem &, int32_t) {}
void Window1::PushButton5_DropObject(framework::DragItem &, int32_t) {}
void Window1::PushButton7_DropObject(framework::DragItem &, int32_t) {}
void Window1::tpfad2_DropObject(framework::DragItem &, int32_t) {}

// "loreo": one source, so the controls of the second one go away.
void Window1::RadioButton1_Action() {
    control<RadioButton>("RadioButton1")->setValue(true);
    control<RadioButton>("RadioButton2")->setValue(false);
    control<Canvas>("Canvas5")->setBackdrop(dummy_D());
    for (const char *name : {"PushButton7", "tpfad2", "Canvas3", "Canvas4"})
        control<RectControl>(name)->setVisible(false);
}

// "photoscope": two sources.
void Window1::RadioButton2_Action() {
    control<RadioButton>("RadioButton2")->setValue(true);
    control<RadioButton>("RadioButton1")->setValue(false);
    control<Canvas>("Canvas5")->setBackdrop(dummy_E());
    for (const char *name : {"PushButton7", "tpfad2", "Canvas3", "Canvas4"})
        control<RectControl>(name)->setVisible(true);
}

}  // namespace kelvaro
