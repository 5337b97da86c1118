// Composing the two prints from pictures, apart from any window: "photoscope", two stereo pairs
// in two rows, the first pair turned by 180 degrees above the second, and "loreo", the central
// half of one pair's left and right pictures, each magnified twice, side by side.
#pragma once

#include "framework/meanwhile.h"
#include "framework/picture.h"

#include <functional>

namespace kelvaro {

// A print, or why it could not be made.
struct ComposedPrint {
    enum class Failure { None, MissingPicture, TooLarge, NotEnoughMemory, Stopped };
    framework::Ref<framework::Picture> print;  // nil unless failure is None
    Failure failure = Failure::None;
};

// The photoscope print of R1, L1 (the first file's right and left pictures) and R2, L2 (the
// second's): 2 x R1's width wide and R1's height times 2.1583 high; the upper row holds L1 and R1
// each turned by 180 degrees, the lower row R2 and L2 upright, from R1's height times 1.1583 down.
// The turns write straight into the print, and afterEachRow (may be empty) is called after each
// turned row, where the caller may let events run; once it answers true, the print is given up
// (Stopped). The print is made and the lower row drawn by the framework, which does with events
// what meanwhile says.
ComposedPrint composePhotoscope(const framework::Ref<framework::Picture> &R1,
                                const framework::Ref<framework::Picture> &L1,
                                const framework::Ref<framework::Picture> &R2,
                                const framework::Ref<framework::Picture> &L2,
                                const std::function<bool()> &afterEachRow = {},
                                framework::Meanwhile meanwhile = framework::Meanwhile::HoldEvents);

// The loreo print of R and L (one file's right and left pictures): 2 x R's size; the columns from
// a quarter to three quarters of L's width, magnified twice over the full height, on the left,
// the same of R on the right. The print is made and drawn by the framework, which does with
// events what meanwhile says.
ComposedPrint composeLoreo(const framework::Ref<framework::Picture> &R,
                           const framework::Ref<framework::Picture> &L,
                           framework::Meanwhile meanwhile = framework::Meanwhile::HoldEvents);

}  // namespace kelvaro
