// Private ways into Picture for the framework's decoders and its plug-in interface.
#pragma once

#include "framework/picture.h"

namespace framework {

class PictureAccess {
public:
    // A picture whose pixels the caller fills, so the buffer is not painted white first. Nil when
    // a size is below 1, the picture would exceed Picture::MaxPixels, or memory runs out.
    static Ref<Picture> uninitialised(int32_t width, int32_t height);
    // The record of a plug-in's description lock of the picture; empty while none is held.
    static std::unique_ptr<PictureLock> &pluginLock(Picture &picture) { return picture.pluginLock_; }
    // Whether a picture of that size may be made: both sides at least 1, at most MaxPixels.
    static bool sizeAllowed(int64_t width, int64_t height);
};

}  // namespace framework
