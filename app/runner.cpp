// The main window's side of the runners: what it does when one completes, ticks or has output.
#include "window1.h"

namespace kelvaro {

void Window1::CmdComplete() {}
void Window1::CmdTick(int32_t) {}
void Window1::CmdDataAvailable() {}

}  // namespace kelvaro
