// What the drop targets share.
#pragma once

#include "framework/controls.h"

namespace kelvaro {

// The drop kinds of the path fields, the select buttons and the drop list, in this order:
// pictures, MPO files, text.
void acceptSourceDrops(framework::RectControl &control);

}  // namespace kelvaro
