// The two prints composed from pictures without any window, pixel for pixel against the
// literal way of making them: each picture of the upper photoscope row turned pixel by pixel into
// a copy of its own, then every picture drawn whole into a new print in the fixed order.
#include "printcomposition.h"

#include "framework/graphics.h"
#include "framework/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>

namespace kelvaro::testing {
namespace {

using framework::Graphics;
using framework::Picture;
using framework::Ref;

// Random words, alpha included, so that a pixel that lands in the wrong place, or keeps an alpha
// that the turn must make opaque, shows.
Ref<Picture> noise(int32_t width, int32_t height, uint32_t seed) {
    Ref<Picture> p = Picture::New(width, height, 32);
    std::mt19937 random(seed);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p->row(y)[x] = static_cast<uint32_t>(random());
    return p;
}

int32_t Integer(double v) { return framework::RuntimeCvtReal64ToSInt32(v); }

Ref<Picture> turnedLiterally(const Ref<Picture> &s) {
    Ref<Picture> d = Picture::New(s->Width(), s->Height(), 32);
    const int32_t xmax = s->Width() - 1, ymax = s->Height() - 1;
    for (int32_t y = 0; y <= ymax; ++y)
        for (int32_t x = 0; x <= xmax; ++x)
            d->RGBSurface()->Pixel(xmax - x, ymax - y, s->RGBSurface()->Pixel(x, y));
    return d;
}

Ref<Picture> photoscopeLiterally(const Ref<Picture> &R1, const Ref<Picture> &L1,
                                 const Ref<Picture> &R2, const Ref<Picture> &L2) {
    const float factor = 2.1583f;
    const double h = R1->Height();
    Ref<Picture> print = Picture::New(2 * R1->Width(), Integer(h * factor), 32);
    const int32_t W = Graphics::Whole, offset = Integer(h * factor - h);
    const Ref<Graphics> g = print->Graphics();
    g->DrawPicture(turnedLiterally(R1), L1->Width(), 0, W, W, 0, 0, W, W);
    g->DrawPicture(turnedLiterally(L1), 0, 0, W, W, 0, 0, W, W);
    g->DrawPicture(R2, 0, offset, W, W, 0, 0, W, W);
    g->DrawPicture(L2, L2->Width(), offset, W, W, 0, 0, W, W);
    return print;
}

Ref<Picture> loreoLiterally(const Ref<Picture> &R, const Ref<Picture> &L) {
    Ref<Picture> print = Picture::New(2 * R->Width(), 2 * R->Height(), 32);
    const Ref<Graphics> g = print->Graphics();
    g->DrawPicture(L, 0, 0, 2 * L->Width(), 2 * L->Height(), Integer(L->Width() / 4.0), 0,
                   L->Width(), L->Height());
    g->DrawPicture(R, R->Width(), 0, 2 * R->Width(), 2 * R->Height(), Integer(R->Width() / 4.0), 0,
                   R->Width(), R->Height());
    return print;
}

// Empty when both have one size and the same words; else the size or the first differences.
std::string differences(const Ref<Picture> &expected, const Ref<Picture> &actual) {
    std::ostringstream out;
    if (expected->Width() != actual->Width() || expected->Height() != actual->Height()) {
        out << "size " << actual->Width() << " x " << actual->Height() << ", expected "
            << expected->Width() << " x " << expected->Height();
        return out.str();
    }
    int64_t count = 0;
    for (int32_t y = 0; y < expected->Height(); ++y)
        for (int32_t x = 0; x < expected->Width(); ++x)
            if (const uint32_t e = expected->row(y)[x], a = actual->row(y)[x]; e != a && ++count <= 5)
                out << "(" << x << "," << y << ") " << std::hex << a << " expected " << e
                    << std::dec << "; ";
    if (count)
        out << count << " pixels differ";
    return out.str();
}

struct Sizes {
    const char *label;
    int32_t w[4], h[4];  // R1 (or R), L1 (or L), R2, L2
};

const Sizes sizes[] = {
    {"one pixel", {1, 1, 1, 1}, {1, 1, 1, 1}},
    {"odd", {7, 7, 7, 7}, {5, 5, 5, 5}},
    {"odd and tall", {33, 33, 33, 33}, {71, 71, 71, 71}},
    // Unequal pictures: the print follows R1, drawings overlap and reach past its edges.
    {"unequal", {5, 8, 3, 6}, {4, 6, 9, 2}},
    {"unequal the other way", {9, 2, 12, 4}, {3, 7, 2, 5}},
    {"camera", {2592, 2592, 2592, 2592}, {1944, 1944, 1944, 1944}},
};

class PrintComposition : public ::testing::TestWithParam<Sizes> {
protected:
    Ref<Picture> source(int i) {
        return noise(GetParam().w[i], GetParam().h[i], static_cast<uint32_t>(i + 1));
    }
};

TEST_P(PrintComposition, photoscopeIsTheLiteralPrint) {
    const Ref<Picture> R1 = source(0), L1 = source(1), R2 = source(2), L2 = source(3);
    const ComposedPrint composed = composePhotoscope(R1, L1, R2, L2);
    ASSERT_EQ(composed.failure, ComposedPrint::Failure::None);
    ASSERT_TRUE(composed.print);
    EXPECT_EQ(differences(photoscopeLiterally(R1, L1, R2, L2), composed.print), "");

    // Where the sources are of one size, their corners by the layout's own rule: the upper row
    // holds L1 then R1 turned, the lower row R2 then L2 upright from the row offset down.
    const Sizes &s = GetParam();
    if (std::equal(s.w + 1, s.w + 4, s.w) && std::equal(s.h + 1, s.h + 4, s.h)) {
        const Picture &p = *composed.print;
        const int32_t W = s.w[0], H = s.h[0], offset = Integer(H * double(2.1583f) - H);
        const auto opaque = [](uint32_t v) { return v | 0xFF000000u; };
        EXPECT_EQ(p.row(0)[0], opaque(L1->row(H - 1)[W - 1]));
        EXPECT_EQ(p.row(H - 1)[W - 1], opaque(L1->row(0)[0]));
        EXPECT_EQ(p.row(0)[W], opaque(R1->row(H - 1)[W - 1]));
        EXPECT_EQ(p.row(H - 1)[2 * W - 1], opaque(R1->row(0)[0]));
        EXPECT_EQ(p.row(offset)[0], R2->row(0)[0]);
        EXPECT_EQ(p.row(p.Height() - 1)[W - 1], R2->row(p.Height() - 1 - offset)[W - 1]);
        EXPECT_EQ(p.row(offset)[W], L2->row(0)[0]);
        for (int32_t y = H; y < offset; ++y)
            EXPECT_EQ(p.row(y)[0], 0xFFFFFFFFu) << "paper between the rows, row " << y;
    }
}

TEST_P(PrintComposition, loreoIsTheLiteralPrint) {
    const Ref<Picture> R = source(0), L = source(1);
    const ComposedPrint composed = composeLoreo(R, L);
    ASSERT_EQ(composed.failure, ComposedPrint::Failure::None);
    ASSERT_TRUE(composed.print);
    EXPECT_EQ(differences(loreoLiterally(R, L), composed.print), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, PrintComposition, ::testing::ValuesIn(sizes),
                         [](const auto &info) {
                             std::string name;
                             for (const char c : std::string_view(info.param.label))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The photoscope's upper row is turned one row at a time, and the caller hears after each of its
// 2 x 5 rows: it may stop the print there (after the first row, the middle, the last) or never.
TEST(PrintCompositionRows, afterEachTurnedRowTheCallerMayGiveThePrintUp) {
    constexpr int Rows = 2 * 5;
    const Ref<Picture> p = noise(4, 5, 1);
    for (const int stopAfter : {0, 1, Rows / 2, Rows}) {
        int calls = 0;
        const ComposedPrint composed =
            composePhotoscope(p, p, p, p, [&] { return ++calls == stopAfter; });
        EXPECT_EQ(calls, stopAfter ? stopAfter : Rows) << "stopped after row " << stopAfter;
        EXPECT_EQ(composed.failure,
                  stopAfter ? ComposedPrint::Failure::Stopped : ComposedPrint::Failure::None)
            << "stopped after row " << stopAfter;
        EXPECT_EQ(bool(composed.print), !stopAfter) << "stopped after row " << stopAfter;
    }
}

TEST(PrintCompositionFailure, aMissingPictureMakesNoPrint) {
    const Ref<Picture> p = noise(4, 3, 1);
    for (int missing = 0; missing < 4; ++missing) {
        Ref<Picture> four[4] = {p, p, p, p};
        four[missing] = nullptr;
        const ComposedPrint photoscope = composePhotoscope(four[0], four[1], four[2], four[3]);
        EXPECT_FALSE(photoscope.print) << missing;
        EXPECT_EQ(photoscope.failure, ComposedPrint::Failure::MissingPicture) << missing;
    }
    EXPECT_EQ(composeLoreo(nullptr, p).failure, ComposedPrint::Failure::MissingPicture);
    EXPECT_EQ(composeLoreo(p, nullptr).failure, ComposedPrint::Failure::MissingPicture);
}

TEST(PrintCompositionFailure, aPrintOverTheSizeLimitIsTooLargeNotShortOfMemory) {
    // 7000 x 5400 pictures: each print would exceed the largest picture there may be.
    const Ref<Picture> wide = Picture::New(7000, 5400, 32);
    ASSERT_TRUE(wide);
    const ComposedPrint photoscope = composePhotoscope(wide, wide, wide, wide);
    EXPECT_FALSE(photoscope.print);
    EXPECT_EQ(photoscope.failure, ComposedPrint::Failure::TooLarge);
    const ComposedPrint loreo = composeLoreo(wide, wide);
    EXPECT_FALSE(loreo.print);
    EXPECT_EQ(loreo.failure, ComposedPrint::Failure::TooLarge);
}

}  // namespace
}  // namespace kelvaro::testing
