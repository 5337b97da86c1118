// DrawPicture into a picture and through a canvas's painter: where the pixels land, exact copies
// when the size stays, smooth scaling when it changes, and the clipping of rectangles.
#include "framework/graphics.h"
#include "framework/picture.h"
#include "samplepictures.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

using namespace framework;

namespace {

// White is the canvas target's fill and what every pixel outside a drawing must still read. The
// Picture target is expected to read this way too, since drawOn never fills it.
constexpr uint32_t White = 0xFFFFFFFFu;
// Passing W for a size leaves that size to DrawPicture. For example, a source origin of (2, 1)
// with W sizes draws 6 by 5 pixels, which is the rest of the 8 by 6 source.
constexpr int32_t W = Graphics::Whole;

// Every channel is linear in x and y, so bilinear scaling reproduces the same functions at the
// sampled positions and the expected colour of a scaled pixel can be computed exactly.
double redAt(double x) { return 10 + 20 * x; }
double greenAt(double y) { return 10 + 30 * y; }
double blueAt(double x, double y) { return 7 + 3 * x + 5 * y; }

// Packs the channels as an opaque 0xAARRGGBB word. At (7, 5) red is 150, green is 160 and blue is
// 7 + 21 + 25 = 53. On the 8 by 6 grid no channel reaches 256, so none spills into its neighbour.
uint32_t gradientWord(int32_t x, int32_t y) {
    return 0xFF000000u | static_cast<uint32_t>(redAt(x)) << 16 |
           static_cast<uint32_t>(greenAt(y)) << 8 | static_cast<uint32_t>(blueAt(x, y));
}

// An 8 by 6 source in which each pixel is gradientWord at its own position, so any expected value
// can be recomputed from source coordinates alone.
Ref<Picture> gradient() {
    auto picture = Picture::New(8, 6, 32);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            picture->row(y)[x] = gradientWord(x, y);
    return picture;
}

// Only x and y must be given. The other fields default to W or 0, so the row {3, 2} draws the
// whole picture at (3, 2), as the first unscaled case expects.
struct Args {
    int32_t x, y, destWidth = W, destHeight = W, sourceX = 0, sourceY = 0, sourceWidth = W,
                  sourceHeight = W;
};

// Passes the fields in declaration order, so one table row becomes exactly one DrawPicture call.
void draw(Graphics &g, const Ref<Picture> &pic, const Args &a) {
    g.DrawPicture(pic, a.x, a.y, a.destWidth, a.destHeight, a.sourceX, a.sourceY, a.sourceWidth,
                  a.sourceHeight);
}

enum class Target { Picture, Canvas };

// The target's pixels, row after row, with width words to a row. at() indexes without bounds
// checks.
struct Drawn {
    int32_t width, height;
    std::vector<uint32_t> words;
    uint32_t at(int32_t x, int32_t y) const { return words[static_cast<size_t>(y) * width + x]; }
};

// A white target of the given size, drawn on by fn, as its pixel words.
Drawn drawOn(Target target, int32_t width, int32_t height,
             const std::function<void(Graphics &)> &fn) {
    Drawn result{width, height, {}};
    // On the Picture path, fn draws through the picture's own Graphics. Then width * height words
    // are copied straight from pixels() as one block.
    if (target == Target::Picture) {
        const auto picture = Picture::New(width, height, 32);
        fn(*picture->Graphics());
        const uint32_t *pixels = picture->pixels();
        result.words.assign(pixels, pixels + static_cast<size_t>(width) * height);
        return result;
    }
    // On the canvas path, fn draws through a QPainter on a white ARGB32 image.
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(White);
    {
        QPainter painter(&canvas);
        Graphics g(painter, width, height);
        fn(g);
    }
    for (int32_t y = 0; y < height; ++y) {
        // Each row is copied from its own scan line, width words at a time.
        const auto *line = reinterpret_cast<const uint32_t *>(canvas.constScanLine(y));
        result.words.insert(result.words.end(), line, line + width);
    }
    return result;
}

// Each TEST_P in this suite runs twice, once for each Target, through the instantiation below.
class DrawPicture : public testing::TestWithParam<Target> {};

// Where an unscaled drawing lands: target pixel (dx + i, dy + j) shows source pixel
// (sx + i, sy + j) for i < w, j < h; width 0 means nothing is drawn.
struct Copy {
    int32_t dx, dy, sx, sy, w, h;
};

struct UnscaledCase {
    const char *label;
    Args args;
    Copy copy;
};

// Each case draws on a fresh 12 by 10 white target. With source x 5 and width 8, only 3 columns
// exist, so the destination shrinks to 3 wide. With source x −2, the 2 missing columns shift the
// destination to x 2 and leave 6 columns.
const UnscaledCase unscaledCases[] = {
    {"the defaults copy the whole picture at the offset", {3, 2}, {3, 2, 0, 0, 8, 6}},
    {"the target clips at its left and top", {-2, -1}, {-2, -1, 0, 0, 8, 6}},
    {"the target clips at its right and bottom", {9, 8}, {9, 8, 0, 0, 8, 6}},
    {"a source origin with whole sizes draws the rest", {1, 1, W, W, 2, 1}, {1, 1, 2, 1, 6, 5}},
    {"an explicit source rectangle", {0, 0, 2, 3, 1, 2, 2, 3}, {0, 0, 1, 2, 2, 3}},
    {"a source past the right edge shrinks the destination",
     {0, 0, 8, 6, 5, 0, 8, 6}, {0, 0, 5, 0, 3, 6}},
    {"a source left of the picture moves the destination",
     {0, 0, W, W, -2, 0, 8, 6}, {2, 0, 0, 0, 6, 6}},
    {"a zero destination width", {0, 0, 0, 6}, {0, 0, 0, 0, 0, 0}},
    {"a negative destination height", {0, 0, 8, -6}, {0, 0, 0, 0, 0, 0}},
    {"a negative source width", {0, 0, W, W, 0, 0, -3, 6}, {0, 0, 0, 0, 0, 0}},
    {"a source origin past the picture", {0, 0, W, W, 8, 0}, {0, 0, 0, 0, 0, 0}},
    {"a source wholly left of the picture", {0, 0, 4, 4, -9, 0, 4, 4}, {0, 0, 0, 0, 0, 0}},
    {"a destination wholly outside the target", {20, 0}, {0, 0, 0, 0, 0, 0}},
};

// Every target pixel is checked. Inside the Copy rectangle it must equal the mapped source word
// exactly; outside it must stay White.
TEST_P(DrawPicture, UnscaledIsAnExactCopyOfTheRightPixels) {
    const auto source = gradient();
    for (const UnscaledCase &c : unscaledCases) {
        const Drawn drawn =
            drawOn(GetParam(), 12, 10, [&](Graphics &g) { draw(g, source, c.args); });
        const Copy &k = c.copy;
        for (int32_t y = 0; y < drawn.height; ++y) {
            for (int32_t x = 0; x < drawn.width; ++x) {
                const bool inside = x >= k.dx && x < k.dx + k.w && y >= k.dy && y < k.dy + k.h;
                // The target pixel maps back by the offset from the destination origin. In the
                // explicit-rectangle case, target (1, 2) must show source (2, 4).
                const uint32_t expected =
                    inside ? gradientWord(k.sx + x - k.dx, k.sy + y - k.dy) : White;
                ASSERT_EQ(drawn.at(x, y), expected) << c.label << ": pixel " << x << "," << y;
            }
        }
    }
}

// A scaled drawing: the target rectangle (dx, dy, dw, dh) shows the source rectangle
// (sx, sy, sw, sh) stretched over it.
struct Stretch {
    int32_t dx, dy, dw, dh, sx, sy, sw, sh;
};

struct ScaledCase {
    const char *label;
    int32_t targetWidth, targetHeight;
    Args args;
    Stretch stretch;
};

// A clipped source keeps the scale. For example, 16 / 8 gives twice the size, so losing 2 source
// columns narrows the destination by 4, to 12. When the missing columns are on the left, the
// destination also moves right by 4.
const ScaledCase scaledCases[] = {
    {"twice the size", 20, 16, {2, 2, 16, 12}, {2, 2, 16, 12, 0, 0, 8, 6}},
    {"half the size", 12, 10, {1, 1, 4, 3}, {1, 1, 4, 3, 0, 0, 8, 6}},
    {"a source past the right edge keeps the scale and shrinks the destination",
     16, 12, {0, 0, 16, 12, 2, 0, 8, 6}, {0, 0, 12, 12, 2, 0, 6, 6}},
    {"a source left of the picture keeps the scale and moves the destination",
     16, 12, {0, 0, 16, 12, -2, 0, 8, 6}, {4, 0, 12, 12, 0, 0, 6, 6}},
    {"a destination past the target's edge", 10, 8, {4, 4, 16, 12}, {4, 4, 16, 12, 0, 0, 8, 6}},
};

// Prints the word in lowercase hex, with no padding and no prefix.
std::string describe(uint32_t word) {
    std::ostringstream text;
    text << std::hex << word;
    return text.str();
}

TEST_P(DrawPicture, ScaledIsSmoothAndKeepsTheSourceRectangle) {
    const auto source = gradient();
    for (const ScaledCase &c : scaledCases) {
        const Drawn drawn = drawOn(GetParam(), c.targetWidth, c.targetHeight,
                                   [&](Graphics &g) { draw(g, source, c.args); });
        const Stretch &s = c.stretch;
        for (int32_t y = 0; y < drawn.height; ++y) {
            for (int32_t x = 0; x < drawn.width; ++x) {
                const uint32_t got = drawn.at(x, y);
                // Outside the stretched rectangle the target must stay exactly White.
                if (x < s.dx || x >= s.dx + s.dw || y < s.dy || y >= s.dy + s.dh) {
                    ASSERT_EQ(got, White) << c.label << ": pixel " << x << "," << y;
                    continue;
                }
                // Bilinear sampling at the pixel centre, held inside the source rectangle.
                const double u =
                    s.sx + std::clamp((x - s.dx + 0.5) * s.sw / s.dw - 0.5, 0.0, s.sw - 1.0);
                const double v =
                    s.sy + std::clamp((y - s.dy + 0.5) * s.sh / s.dh - 0.5, 0.0, s.sh - 1.0);
                // Alpha must be exactly opaque. Each colour may be off by at most 2 levels,
                // because bilinear interpolation of these linear channels reproduces the functions
                // except for rounding.
                const bool close = got >> 24 == 0xFF &&
                                   std::abs(static_cast<int>(got >> 16 & 0xFF) - redAt(u)) <= 2 &&
                                   std::abs(static_cast<int>(got >> 8 & 0xFF) - greenAt(v)) <= 2 &&
                                   std::abs(static_cast<int>(got & 0xFF) - blueAt(u, v)) <= 2;
                ASSERT_TRUE(close) << c.label << ": pixel " << x << "," << y << " is "
                                   << describe(got) << ", expected about rgb(" << redAt(u) << ", "
                                   << greenAt(v) << ", " << blueAt(u, v) << ")";
            }
        }
    }
}

// Bilinear weights in 1/256 for one axis, as DrawPicture documents them: samples at pixel centres,
// held inside the source rectangle.
struct Taps {
    int32_t first, second, weight;
};

// Maps destination index d to a clamped source position at the pixel centre. That position splits
// into an integer tap, the next tap (capped at the last index) and the second tap's weight in
// 1/256. For source 8, destination 16 and d = 5: at = 2.25, so the taps are 2 and 3 with weight
// 64.
Taps tapsAt(int32_t d, int32_t sourceLength, int32_t destLength) {
    const double ratio = static_cast<double>(sourceLength) / static_cast<double>(destLength);
    const double at = std::clamp((d + 0.5) * ratio - 0.5, 0.0, sourceLength - 1.0);
    auto first = static_cast<int32_t>(at);
    auto weight = static_cast<int32_t>(std::lround((at - first) * 256));
    // Rounding a fraction of at least 255.5/256 gives 256. The sample then moves to the next tap
    // with weight 0, which keeps the weight within 0 to 255.
    if (weight == 256) {
        ++first;
        weight = 0;
    }
    return {first, std::min(first + 1, sourceLength - 1), weight};
}

// Blends each of the four bytes, alpha included, as (a × (256 − w) + b × w + 128) >> 8. With a =
// 100, b = 200 and w = 64 this gives 32128 >> 8 = 125.
uint32_t mix(uint32_t p, uint32_t q, int32_t weight) {
    uint32_t word = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto a = static_cast<int32_t>(p >> shift & 0xFF);
        const auto b = static_cast<int32_t>(q >> shift & 0xFF);
        word |= static_cast<uint32_t>((a * (256 - weight) + b * weight + 128) >> 8) << shift;
    }
    return word;
}

// What a drawing must leave in a white target, computed pixel by pixel on one thread: the
// stretched source where the drawing lands (each source row blended across first, then the two
// rows down), white elsewhere; an unscaled drawing copies the source.
Drawn expectedDrawing(const Picture &source, int32_t width, int32_t height, const Stretch &s) {
    // Every pixel starts White, and only pixels inside the clipped destination are overwritten.
    Drawn result{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, White)};
    // Rows and columns are clipped to both the destination and the target. The two source rows are
    // looked up once per target row.
    for (int32_t y = std::max(s.dy, 0); y < std::min(s.dy + s.dh, height); ++y) {
        const Taps down = tapsAt(y - s.dy, s.sh, s.dh);
        // Both row pointers start at column sx, so the across taps index within the source
        // rectangle.
        const uint32_t *upper = source.row(s.sy + down.first) + s.sx;
        const uint32_t *lower = source.row(s.sy + down.second) + s.sx;
        for (int32_t x = std::max(s.dx, 0); x < std::min(s.dx + s.dw, width); ++x) {
            const Taps across = tapsAt(x - s.dx, s.sw, s.dw);
            // Each row is blended across first, then the two results are blended down. Because
            // each blend rounds, another order could differ by a level, and the test demands exact
            // equality.
            result.words[static_cast<size_t>(y) * width + x] =
                mix(mix(upper[across.first], upper[across.second], across.weight),
                    mix(lower[across.first], lower[across.second], across.weight), down.weight);
        }
    }
    return result;
}

struct LargeCase {
    const char *label;
    int32_t sourceWidth, sourceHeight;
    int32_t targetWidth, targetHeight;
    Args args;
    Stretch stretch;  // the rectangles as DrawPicture resolves and clips them
};

// Large enough that the rows are drawn in many parts, on helper threads where there are any.
const LargeCase largeCases[] = {
    {"the central half magnified twice, as the loreo print has it", 640, 480, 1280, 960,
     {0, 0, 1280, 960, 160, 0, 640, 480}, {0, 0, 960, 960, 160, 0, 480, 480}},
    {"reduced to a third", 1800, 1500, 700, 600, {40, 30, 600, 500}, {40, 30, 600, 500, 0, 0,
     1800, 1500}},
    {"an uneven ratio reaching past every edge of the target", 700, 500, 1000, 800,
     {-100, -50, 1234, 987}, {-100, -50, 1234, 987, 0, 0, 700, 500}},
    {"an unscaled copy reaching past the target's edges", 1200, 900, 1000, 800, {100, -30},
     {100, -30, 1200, 900, 0, 0, 1200, 900}},
};

// Every pixel must match expectedDrawing bit for bit. count++ runs only for differing pixels, so
// count covers all of them, while only the first five are printed.
TEST_P(DrawPicture, LargeIsThePixelByPixelFilterExactly) {
    for (const LargeCase &c : largeCases) {
        const auto source = kelvarotest::photoLike(c.sourceWidth, c.sourceHeight);
        const Drawn drawn = drawOn(GetParam(), c.targetWidth, c.targetHeight,
                                   [&](Graphics &g) { draw(g, source, c.args); });
        const Drawn expected =
            expectedDrawing(*source, c.targetWidth, c.targetHeight, c.stretch);
        std::ostringstream differing;
        int64_t count = 0;
        for (int32_t y = 0; y < drawn.height; ++y)
            for (int32_t x = 0; x < drawn.width; ++x)
                if (drawn.at(x, y) != expected.at(x, y) && count++ < 5)
                    differing << "\n  (" << x << ", " << y << "): " << describe(drawn.at(x, y))
                              << ", expected " << describe(expected.at(x, y));
        EXPECT_EQ(count, 0) << c.label << ": " << count << " pixels differ" << differing.str();
    }
}

// A nil picture must throw NilObjectException on both targets. The check runs inside drawOn's
// callback, while the painter is active.
TEST_P(DrawPicture, OfNilRaises) {
    drawOn(GetParam(), 4, 4, [](Graphics &g) {
        EXPECT_THROW(g.DrawPicture(nullptr, 0, 0), NilObjectException);
    });
}

// Names the two instances IntoPicture and OnCanvas.
INSTANTIATE_TEST_SUITE_P(Targets, DrawPicture, testing::Values(Target::Picture, Target::Canvas),
                         [](const testing::TestParamInfo<Target> &info) {
                             return info.param == Target::Picture ? "IntoPicture" : "OnCanvas";
                         });

// A picture drawn into itself at (1, 1) must read its old pixels. A top-left-first copy in place
// would instead put original (0, 0) into (2, 2) through (1, 1).
TEST(DrawPictureIntoItself, ReadsThePixelsAsTheyWereBefore) {
    const auto picture = gradient();
    picture->Graphics()->DrawPicture(picture, 1, 1);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(picture->row(y)[x],
                      x >= 1 && y >= 1 ? gradientWord(x - 1, y - 1) : gradientWord(x, y))
                << "pixel " << x << "," << y;
}

}  // namespace

namespace framework {
namespace {

// Every word has alpha byte 0, yet the premultiplied screen must show 0xFF336699, fully opaque,
// rather than white or a blend with it.
TEST(CanvasDrawing, picturesShowOpaqueWhateverTheirAlphaByte) {
    // A plug-in writes 0x00RRGGBB words into row-table pictures.
    Ref<Picture> picture = Picture::New(4, 4, 32);
    std::fill(picture->pixels(), picture->pixels() + 16, 0x00336699u);
    QImage screen(4, 4, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        Graphics g(painter, 4, 4);
        g.DrawPicture(picture, 0, 0);
    }
    EXPECT_EQ(screen.pixel(2, 2), 0xFF336699u);
}

}  // namespace
}  // namespace framework
