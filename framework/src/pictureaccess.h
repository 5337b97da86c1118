// Private ways into Picture for the framework's decoders and drawing code, and QImage views of a
// picture's buffer (shared, not copied). Includes Qt, so it stays out of the public headers.
#pragma once

#include "framework/picture.h"

#include <QImage>
#include <QRect>

namespace framework {

class PictureAccess {
public:
    // A picture whose pixels the caller fills, so the buffer is not painted white first. Nil when
    // a size is below 1, the picture would exceed Picture::MaxPixels, or memory runs out.
    static Ref<Picture> uninitialised(int32_t width, int32_t height);
};

// Views share the picture's buffer and must not outlive it. Pictures are opaque, so the views are
// Format_RGB32, the format Qt draws fastest, and a drawing through one keeps alpha at 0xFF.
QImage imageView(Picture &picture);
QImage imageView(const Picture &picture, const QRect &area);

}  // namespace framework
