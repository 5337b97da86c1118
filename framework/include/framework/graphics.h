// Graphics: drawing pictures into a picture or onto a canvas while it paints.
#pragma once

#include "framework/meanwhile.h"
#include "framework/object.h"
#include "framework/picture.h"

#include <cstdint>

class QPainter;

namespace framework {

class Graphics : public Object {
public:
    // The value that stands for "the whole width or height" in DrawPicture.
    static constexpr int32_t Whole = -10000;

    // Draws into a picture; the Graphics keeps it alive.
    explicit Graphics(Ref<Picture> target);
    // Draws with a painter that the framework owns for the length of a canvas's paint.
    Graphics(QPainter &painter, int32_t width, int32_t height);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    // Scales the source rectangle (sourceX, sourceY, sourceWidth, sourceHeight) of pic into the
    // destination rectangle (x, y, destWidth, destHeight). A source size of Whole is the rest of
    // the picture from the source origin; a destination size of Whole is the source size. The
    // source rectangle is clipped to the picture, and the destination shrinks in proportion.
    // Unscaled drawing copies the pixels; a change of size scales smoothly (bilinear). A large
    // drawing into a picture is shared out to helper threads, while the calling thread does with
    // events what meanwhile says. A nil pic raises NilObjectException.
    void DrawPicture(const Ref<Picture> &pic, int32_t x, int32_t y, int32_t destWidth = Whole,
                     int32_t destHeight = Whole, int32_t sourceX = 0, int32_t sourceY = 0,
                     int32_t sourceWidth = Whole, int32_t sourceHeight = Whole,
                     Meanwhile meanwhile = Meanwhile::HoldEvents);

private:
    Ref<Picture> target_;
    QPainter *painter_ = nullptr;
    int32_t width_;
    int32_t height_;
};

}  // namespace framework
