// Extraction and printing over a dropped list of MPO files.
#include "selection.h"
#include "window1.h"

namespace kelvaro {

void Window1::dropfeld_Open() { acceptSourceDrops(*controlByName("dropfeld")); }
void Window1::dropfeld_DropObject(framework::DragItem &, int32_t) {}
void Window1::PushButton8_Action() {}
void Window1::PushButton9_Action() {}

}  // namespace kelvaro
