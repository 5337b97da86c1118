// Splitting MPO files into their right and left pictures with exiftool.
#include "window1.h"

namespace kelvaro {

void Window1::PushButton1_Action() {}

}  // namespace kelvaro
