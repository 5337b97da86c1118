// Private ways into Picture for the framework's decoders.
#pragma once

#include "framework/picture.h"

namespace framework {

class PictureAccess {
public:
    // A picture whose pixels the caller fills, so the buffer is not painted white first. Nil when
    // a size is below 1, the picture would exceed Picture::MaxPixels, or memory runs out.
    static Ref<Picture> uninitialised(int32_t width, int32_t height);
};

}  // namespace framework
