// Where pictures keep their pixels: buffers whose memory goes back to the system when they are
// freed, without holding up the thread that frees them.
#pragma once

#include "framework/picture.h"

#include <cstddef>

namespace framework {

// A buffer of count pixels, uninitialised; empty when the memory cannot be had.
PixelBuffer allocatePixels(size_t count);

}  // namespace framework
