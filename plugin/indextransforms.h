// Pictures to index buffers and back. An index buffer is a memory block of width x height bytes,
// one palette index per pixel, rows from the top down and back to back, pixels left to right,
// with no header; whoever keeps it keeps the width, the height and the palette beside it.
#pragma once

#include "pluginapi.h"

#include <cstdint>

namespace zqm {

// Each pixel becomes its nearest palette entry. Nil when the picture cannot be read or the block
// cannot be made.
RuntimeObject Transform(RuntimeObject self, RuntimeObject picture);
// The same, each pixel first adjusted by the whole error of the pixel before it, across row ends.
RuntimeObject TransformFastDithering(RuntimeObject self, RuntimeObject picture);
// The same, each pixel's error spread over four neighbours by the Floyd-Steinberg weights. When
// the working rows cannot be allocated, the new block comes back without any index written.
RuntimeObject TransformBetterDithering(RuntimeObject self, RuntimeObject picture);
// A new 32-bit picture of width x height (each 1..32767) with every pixel the colour of its index
// byte. Nil for a missing block, a block without bytes, or one shorter than width x height when
// the runtime tells its size.
RuntimeObject Transform(RuntimeObject self, RuntimeObject mem, int32_t width, int32_t height);

}  // namespace zqm
