// Building a palette of 256 entries from the colours of a picture.
#pragma once

#include "pluginapi.h"

#include <cstdint>

namespace zqm {

// Fills all 256 entries from the picture: black, white, red, green and blue, then the 16 most
// frequent exact colours, then 235 colours of a histogram at 6 bits per channel, clearing the
// neighbourhood of each choice so that later choices fall elsewhere. Count is left alone.
// Answers 251 when the palette was built, 0 when nothing changed (no picture, an unreadable one,
// or memory short).
int32_t CreatePicturePalette(RuntimeObject self, RuntimeObject picture);

}  // namespace zqm
