// The prints' geometry: sizes from the first right picture, the photoscope's height factor held
// in single precision, Integer as the framework converts, and the drawings in their fixed order
// (a later drawing covers an earlier one where pictures of unequal sizes overlap).
#include "printcomposition.h"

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
// copy there would, clipped to d; every pixel comes out opaque. One row at a time, with a call of
// afterEachRow after each, where the caller may let events run while a large picture turns. False
// when afterEachRow answered true, before the picture was turned.
bool turnInto(const Picture &s, Picture &d, int32_t x, int32_t y,
              const std::function<bool()> &afterEachRow) {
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
        if (afterEachRow && afterEachRow())
            return false;
    }
    return true;
}

ComposedPrint notMade(ComposedPrint::Failure failure) { return {nullptr, failure}; }

// A new print of that size, or why there is none: over the picture size limit or out of memory.
ComposedPrint newPrint(int32_t width, int32_t height, framework::Meanwhile meanwhile) {
    if (int64_t{width} * height > Picture::MaxPixels)
        return notMade(ComposedPrint::Failure::TooLarge);
    Ref<Picture> print = Picture::New(width, height, 32, meanwhile);
    if (!print)
        return notMade(ComposedPrint::Failure::NotEnoughMemory);
    return {print, ComposedPrint::Failure::None};
}

}  // namespace

ComposedPrint composePhotoscope(const Ref<Picture> &R1, const Ref<Picture> &L1,
                                const Ref<Picture> &R2, const Ref<Picture> &L2,
                                const std::function<bool()> &afterEachRow,
                                framework::Meanwhile meanwhile) {
    if (!R1 || !L1 || !R2 || !L2)
        return notMade(ComposedPrint::Failure::MissingPicture);
    const double height = static_cast<double>(R1->Height());
    const ComposedPrint made = newPrint(2 * R1->Width(), Integer(height * heightFactor), meanwhile);
    if (!made.print)
        return made;
    Picture *print = made.print.get();
    if (!turnInto(*R1, *print, L1->Width(), 0, afterEachRow) ||
        !turnInto(*L1, *print, 0, 0, afterEachRow))
        return notMade(ComposedPrint::Failure::Stopped);
    const int32_t rowOffset = Integer(height * heightFactor - height);
    const Ref<Graphics> g = print->Graphics();
    g->DrawPicture(R2, 0, rowOffset, Whole, Whole, 0, 0, Whole, Whole, meanwhile);
    g->DrawPicture(L2, L2->Width(), rowOffset, Whole, Whole, 0, 0, Whole, Whole, meanwhile);
    return made;
}

ComposedPrint composeLoreo(const Ref<Picture> &R, const Ref<Picture> &L,
                           framework::Meanwhile meanwhile) {
    if (!R || !L)
        return notMade(ComposedPrint::Failure::MissingPicture);
    const ComposedPrint made = newPrint(2 * R->Width(), 2 * R->Height(), meanwhile);
    if (!made.print)
        return made;
    Picture *print = made.print.get();
    const Ref<Graphics> g = print->Graphics();
    g->DrawPicture(L, 0, 0, 2 * L->Width(), 2 * L->Height(),
                   Integer(static_cast<double>(L->Width()) / 4.0), 0, L->Width(), L->Height(),
                   meanwhile);
    g->DrawPicture(R, R->Width(), 0, 2 * R->Width(), 2 * R->Height(),
                   Integer(static_cast<double>(R->Width()) / 4.0), 0, R->Width(), R->Height(),
                   meanwhile);
    return made;
}

}  // namespace kelvaro
