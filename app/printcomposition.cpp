// The prints' geometry: sizes from the first right picture, the photoscope's height factor held
// in single precision, Integer as the framework converts, and the drawings in their fixed order
// (a later drawing covers an earlier one where pictures of unequal sizes overlap).
#include "printcomposition.h"

#include "framework/eventloop.h"
#include "framework/graphics.h"
#include "framework/strings.h"

#include <algorithm>

namespace kelvaro {

namespace {

using framework::Graphics;
using framework::Picture;
using framework::Ref;

// The print is this many picture heights high: 2.1583 held in single precision
// (4526283 / 2097152), widened to double unchanged.
constexpr float heightFactor = 2.1583f;
constexpr int32_t Whole = Graphics::Whole;

int32_t Integer(double v) { return framework::RuntimeCvtReal64ToSInt32(v); }

// Draws s turned by 180 degrees into d with its top left corner at (x, y), as drawing a turned
// copy there would, clipped to d; every pixel comes out opaque. One row at a time, with a yield
// after each, so that runner events and timers still arrive while a large picture turns. False
// when stopped answered true after a yield, before the picture was turned.
bool turnInto(const Picture &s, Picture &d, int32_t x, int32_t y,
              const std::function<bool()> &stopped) {
    const int64_t firstColumn = std::max<int64_t>(x, 0);
    const int64_t endColumn = std::min<int64_t>(int64_t{x} + s.Width(), d.Width());
    const int64_t firstRow = std::max<int64_t>(y, 0);
    const int64_t endRow = std::min<int64_t>(int64_t{y} + s.Height(), d.Height());
    if (firstColumn >= endColumn)
        return true;
    const int64_t xmax = s.Width() - 1;
    const int64_t ymax = s.Height() - 1;
    for (int64_t row = firstRow; row < endRow; ++row) {
        // Destination column c takes source column xmax - (c - x), so the source runs backwards.
        const uint32_t *in = s.row(static_cast<int32_t>(ymax - (row - y))) + (xmax - (firstColumn - x));
        uint32_t *out = d.row(static_cast<int32_t>(row)) + firstColumn;
        for (int64_t i = 0, n = endColumn - firstColumn; i < n; ++i)
            out[i] = *(in - i) | 0xFF000000u;
        framework::RuntimeBackgroundTask();
        if (stopped && stopped())
            return false;
    }
    return true;
}

ComposedPrint notMade(ComposedPrint::Failure failure) { return {nullptr, failure}; }

// A new print of that size, or why there is none: over the picture size limit or out of memory.
ComposedPrint newPrint(int32_t width, int32_t height) {
    if (int64_t{width} * height > Picture::MaxPixels)
        return notMade(ComposedPrint::Failure::TooLarge);
    Ref<Picture> print = Picture::New(width, height, 32);
    if (!print)
        return notMade(ComposedPrint::Failure::NotEnoughMemory);
    return {print, ComposedPrint::Failure::None};
}

}  // namespace

ComposedPrint composePhotoscope(const Ref<Picture> &R1, const Ref<Picture> &L1,
                                const Ref<Picture> &R2, const Ref<Picture> &L2,
                                const std::function<bool()> &stopped) {
    if (!R1 || !L1 || !R2 || !L2)
        return notMade(ComposedPrint::Failure::MissingPicture);
    const double height = static_cast<double>(R1->Height());
    const ComposedPrint made = newPrint(2 * R1->Width(), Integer(height * heightFactor));
    if (!made.print)
        return made;
    Picture *print = made.print.get();
    if (!turnInto(*R1, *print, L1->Width(), 0, stopped) || !turnInto(*L1, *print, 0, 0, stopped))
        return notMade(ComposedPrint::Failure::Stopped);
    const int32_t rowOffset = Integer(height * heightFactor - height);
    const Ref<Graphics> g = print->Graphics();
    g->DrawPicture(R2, 0, rowOffset, Whole, Whole, 0, 0, Whole, Whole);
    g->DrawPicture(L2, L2->Width(), rowOffset, Whole, Whole, 0, 0, Whole, Whole);
    return made;
}

ComposedPrint composeLoreo(const Ref<Picture> &R, const Ref<Picture> &L) {
    if (!R || !L)
        return notMade(ComposedPrint::Failure::MissingPicture);
    const ComposedPrint made = newPrint(2 * R->Width(), 2 * R->Height());
    if (!made.print)
        return made;
    Picture *print = made.print.get();
    const Ref<Graphics> g = print->Graphics();
    g->DrawPicture(L, 0, 0, 2 * L->Width(), 2 * L->Height(),
                   Integer(static_cast<double>(L->Width()) / 4.0), 0, L->Width(), L->Height());
    g->DrawPicture(R, R->Width(), 0, 2 * R->Width(), 2 * R->Height(),
                   Integer(static_cast<double>(R->Width()) / 4.0), 0, R->Width(), R->Height());
    return made;
}

}  // namespace kelvaro
