// The side of ForeseenPictures that Picture::Open asks.
#pragma once

#include "framework/picture.h"

#include <cstddef>

namespace framework {

// A copy of the picture that a living ForeseenPictures decoded, at this fit, from a stream that
// decodes as these bytes do; nil when there is none, and the caller decodes them itself. A stream
// that gave no picture gives none here either: the caller then learns why on its own.
Ref<Picture> foreseenPicture(const unsigned char *data, size_t size,
                                            int32_t fitWidth, int32_t fitHeight);

}  // namespace framework
