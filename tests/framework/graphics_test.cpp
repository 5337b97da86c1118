// DrawPicture into a picture and through a canvas's painter: where the pixels land, exact copies
// when the size stays, smooth scaling when it changes, and the clipping of rectangles.
#include "framework/graphics.h"
#include "framework/picture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

using namespace framework;

namespace {

constexpr uint32_t White = 0xFFFFFFFFu;
constexpr int32_t W = Graphics::Whole;

// Every channel is linear in x and y, so bilinear scaling reproduces the same functions at the
// sampled positions and the expected colour of a scaled pixel can be computed exactly.
double redAt(double x) { return 10 + 20 * x; }
double greenAt(double y) { return 10 + 30 * y; }
double blueAt(double x, double y) { return 7 + 3 * x + 5 * y; }

uint32_t gradientWord(int32_t x, int32_t y) {
    return 0xFF000000u | static_cast<uint32_t>(redAt(x)) << 16 |
           static_cast<uint32_t>(greenAt(y)) << 8 | static_cast<uint32_t>(blueAt(x, y));
}

Ref<Picture> gradient() {
    auto picture = Picture::New(8, 6, 32);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            picture->row(y)[x] = gradientWord(x, y);
    return picture;
}

struct Args {
    int32_t x, y, destWidth = W, destHeight = W, sourceX = 0, sourceY = 0, sourceWidth = W,
                  sourceHeight = W;
};

void draw(Graphics &g, const Ref<Picture> &pic, const Args &a) {
    g.DrawPicture(pic, a.x, a.y, a.destWidth, a.destHeight, a.sourceX, a.sourceY, a.sourceWidth,
                  a.sourceHeight);
}

enum class Target { Picture, Canvas };

struct Drawn {
    int32_t width, height;
    std::vector<uint32_t> words;
    uint32_t at(int32_t x, int32_t y) const { return words[static_cast<size_t>(y) * width + x]; }
};

// A white target of the given size, drawn on by fn, as its pixel words.
Drawn drawOn(Target target, int32_t width, int32_t height,
             const std::function<void(Graphics &)> &fn) {
    Drawn result{width, height, {}};
    if (target == Target::Picture) {
        const auto picture = Picture::New(width, height, 32);
        fn(*picture->Graphics());
        const uint32_t *pixels = picture->pixels();
        result.words.assign(pixels, pixels + static_cast<size_t>(width) * height);
        return result;
    }
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(White);
    {
        QPainter painter(&canvas);
        Graphics g(painter, width, height);
        fn(g);
    }
    for (int32_t y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const uint32_t *>(canvas.constScanLine(y));
        result.words.insert(result.words.end(), line, line + width);
    }
    return result;
}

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

TEST_P(DrawPicture, UnscaledIsAnExactCopyOfTheRightPixels) {
    const auto source = gradient();
    for (const UnscaledCase &c : unscaledCases) {
        const Drawn drawn =
            drawOn(GetParam(), 12, 10, [&](Graphics &g) { draw(g, source, c.args); });
        const Copy &k = c.copy;
        for (int32_t y = 0; y < drawn.height; ++y) {
            for (int32_t x = 0; x < drawn.width; ++x) {
                const bool inside = x >= k.dx && x < k.dx + k.w && y >= k.dy && y < k.dy + k.h;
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

const ScaledCase scaledCases[] = {
    {"twice the size", 20, 16, {2, 2, 16, 12}, {2, 2, 16, 12, 0, 0, 8, 6}},
    {"half the size", 12, 10, {1, 1, 4, 3}, {1, 1, 4, 3, 0, 0, 8, 6}},
    {"a source past the right edge keeps the scale and shrinks the destination",
     16, 12, {0, 0, 16, 12, 2, 0, 8, 6}, {0, 0, 12, 12, 2, 0, 6, 6}},
    {"a source left of the picture keeps the scale and moves the destination",
     16, 12, {0, 0, 16, 12, -2, 0, 8, 6}, {4, 0, 12, 12, 0, 0, 6, 6}},
    {"a destination past the target's edge", 10, 8, {4, 4, 16, 12}, {4, 4, 16, 12, 0, 0, 8, 6}},
};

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
                if (x < s.dx || x >= s.dx + s.dw || y < s.dy || y >= s.dy + s.dh) {
                    ASSERT_EQ(got, White) << c.label << ": pixel " << x << "," << y;
                    continue;
                }
                // Bilinear sampling at the pixel centre, held inside the source rectangle.
                const double u =
                    s.sx + std::clamp((x - s.dx + 0.5) * s.sw / s.dw - 0.5, 0.0, s.sw - 1.0);
                const double v =
                    s.sy + std::clamp((y - s.dy + 0.5) * s.sh / s.dh - 0.5, 0.0, s.sh - 1.0);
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

TEST_P(DrawPicture, OfNilRaises) {
    drawOn(GetParam(), 4, 4, [](Graphics &g) {
        EXPECT_THROW(g.DrawPicture(nullptr, 0, 0), NilObjectException);
    });
}

INSTANTIATE_TEST_SUITE_P(Targets, DrawPicture, testing::Values(Target::Picture, Target::Canvas),
                         [](const testing::TestParamInfo<Target> &info) {
                             return info.param == Target::Picture ? "IntoPicture" : "OnCanvas";
                         });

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
