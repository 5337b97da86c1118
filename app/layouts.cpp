// The two print layouts.
#include "window1.h"

namespace kelvaro {

void Window1::PushButton6_Action() {}

}  // namespace kelvaro
