// Palette construction from a picture: the fixed entries, the exact and coarse choices with their
// neighbourhoods, the failures that leave the palette alone, and agreement with the literal
// reference.
#include "pluginharness.h"
#include "reference.h"
#include "testpictures.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>

namespace plugintest {
namespace {

// Found by the test printer next to the parameter types.
using plugintest::operator<<;

const std::vector<uint32_t> FixedEntries = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};

// The five fixed entries, then `chosen`, then black up to 256 entries.
std::vector<uint32_t> paletteOf(const std::vector<uint32_t> &chosen) {
    std::vector<uint32_t> entries = FixedEntries;
    entries.insert(entries.end(), chosen.begin(), chosen.end());
    entries.resize(256, 0x000000);
    return entries;
}

// Each colour `times` times, in one row.
std::vector<uint32_t> pixelsOf(const std::vector<std::pair<uint32_t, int>> &colours) {
    std::vector<uint32_t> pixels;
    for (const auto &[colour, times] : colours)
        pixels.insert(pixels.end(), static_cast<size_t>(times), colour | 0xFF000000u);
    return pixels;
}

class PluginPaletteConstruction : public PluginTest {
protected:
    // The entries built from the pixels, laid out in one row.
    std::vector<uint32_t> build(const std::vector<uint32_t> &pixels) {
        Calculator calc = calculator();
        FakePicture *picture = runtime.bitmapPicture(static_cast<int32_t>(pixels.size()), 1, pixels);
        EXPECT_EQ(calc.createPicturePalette(asObject(picture)), 251);
        return entriesOf(calc);
    }
    static std::vector<uint32_t> entriesOf(Calculator &calc) {
        std::vector<uint32_t> entries;
        for (int32_t i = 0; i < 256; ++i)
            entries.push_back(calc.entry(i));
        return entries;
    }
};

TEST_F(PluginPaletteConstruction, BuildsTheDocumentedPalettesOfSmallPictures) {
    // 16 colours of 10 pixels each, far from grey, so that grey reaches the palette only
    // through the coarse histogram.
    std::vector<std::pair<uint32_t, int>> sixteen;
    std::vector<uint32_t> sixteenColours;
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t colour = (k * 12 + 8) << 16 | 200 << 8 | 40;
        sixteen.push_back({colour, 10});
        sixteenColours.push_back(colour);
    }
    std::vector<std::pair<uint32_t, int>> withGrey = sixteen;
    withGrey.push_back({0x818283, 5});
    std::vector<uint32_t> sixteenThenGrey = sixteenColours;
    sixteenThenGrey.push_back(0x828282);
    std::vector<std::pair<uint32_t, int>> withTwoCoarse = sixteen;
    withTwoCoarse.push_back({0x848080, 5});
    withTwoCoarse.push_back({0x80C080, 5});
    std::vector<uint32_t> sixteenThenTwoCoarse = sixteenColours;
    sixteenThenTwoCoarse.push_back(0x82C382);
    sixteenThenTwoCoarse.push_back(0x868282);

    struct Case {
        const char *name;
        std::vector<uint32_t> pixels;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"one grey", pixelsOf({{0x808080, 12}}), paletteOf({0x808080})},
        {"a single pixel", pixelsOf({{0x808080, 1}}), paletteOf({0x808080})},
        {"pure black", pixelsOf({{0x000000, 9}}), paletteOf({})},
        {"three and two pixels", pixelsOf({{0x405060, 2}, {0x102030, 3}}), paletteOf({0x102030, 0x405060})},
        {"equal counts: the smaller colour first", pixelsOf({{0x203040, 2}, {0x102030, 2}}),
         paletteOf({0x102030, 0x203040})},
        {"a coarse choice is its bin's corner colour", pixelsOf(withGrey), paletteOf(sixteenThenGrey)},
        // 0x405040 is the smaller colour, though its 16 x 16 x 16 block of colours comes later
        // in red, green, blue order than that of 0x414040.
        {"equal counts far apart: the smaller colour first", pixelsOf({{0x414040, 3}, {0x405040, 3}}),
         paletteOf({0x405040, 0x414040})},
        // The same at 6 bits: levels (32, 48, 32) come before (33, 32, 32).
        {"equal coarse counts far apart: the smaller bin first", pixelsOf(withTwoCoarse), paletteOf(sixteenThenTwoCoarse)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(build(c.pixels), c.expected) << c.name;
    runtime.expectBalanced();
}

TEST_F(PluginPaletteConstruction, ColoursWithin3OfAFixedColourInEveryChannelAreNeverChosen) {
    // Each near colour outnumbers its neighbour just outside the neighbourhood.
    const std::vector<uint32_t> entries = build(pixelsOf({
        {0x030303, 9}, {0x040000, 1},  // black
        {0xFCFCFC, 9}, {0xFBFFFF, 1},  // white: its neighbourhood is 252..255 in all three channels
        {0xFC0303, 9}, {0xFF0400, 1},  // red
        {0x03FC03, 9}, {0x00FB00, 1},  // green
        {0x0303FC, 9}, {0x0000FB, 1},  // blue
    }));
    EXPECT_EQ(entries, paletteOf({0x0000FB, 0x00FB00, 0x040000, 0xFBFFFF, 0xFF0400}));
}

TEST_F(PluginPaletteConstruction, WhitesNeighbourhoodEndsAt252InEachChannel) {
    // 252 in every channel is a neighbour of white, however frequent; 251 in any one channel is
    // not, and the three colours just outside lie too far apart to clear one another.
    const std::vector<uint32_t> entries = build(pixelsOf({
        {0xFCFCFC, 50}, {0xFFFCFF, 50}, {0xFFFFFB, 1}, {0xFFFBFF, 1}, {0xFBFFFF, 1},
    }));
    EXPECT_EQ(entries, paletteOf({0xFBFFFF, 0xFFFBFF, 0xFFFFFB}));
}

TEST_F(PluginPaletteConstruction, ANilOrUnreadablePictureChangesNothing) {
    Calculator calc = calculator();
    calc.setPalette(numberedEntries());
    calc.count() = 10;
    EXPECT_EQ(calc.createPicturePalette(nullptr), 0);
    FakePicture *unreadable = runtime.bitmapPicture(2, 2, {1, 2, 3, 4});
    unreadable->setRecordWord(RowTableValidOffset, 0);
    EXPECT_EQ(calc.createPicturePalette(asObject(unreadable)), 0);
    EXPECT_EQ(entriesOf(calc), numberedEntries());
    EXPECT_EQ(calc.count(), 10);
    runtime.expectBalanced();
}

TEST_F(PluginPaletteConstruction, ABuiltPaletteLeavesCountAlone) {
    Calculator calc = calculator();
    calc.count() = 10;
    EXPECT_EQ(calc.createPicturePalette(asObject(runtime.worldPicture(3, 2, 24, randomPixels(3, 2, 1)))), 251);
    EXPECT_EQ(calc.count(), 10);
    runtime.expectBalanced();
}

#if !defined(__SANITIZE_ADDRESS__)
// The process's address space in bytes, from /proc.
size_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
#endif

TEST_F(PluginPaletteConstruction, MemoryTooShortForTheHistogramsChangesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves address space beyond any limit this test could set";
#else
    Calculator calc = calculator();
    calc.setPalette(numberedEntries());
    FakePicture *picture = runtime.bitmapPicture(2, 2, {1, 2, 3, 4});
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    // Room for the 1 MiB histogram, not for the 64 MiB one.
    rlimit tight = saved;
    tight.rlim_cur = addressSpaceInUse() + 16 * 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const int32_t result = calc.createPicturePalette(asObject(picture));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(entriesOf(calc), numberedEntries());
    runtime.expectBalanced();
#endif
}

TEST_F(PluginPaletteConstruction, MatchesTheReferenceOnPhotoLikeAndRandomPictures) {
    struct Case {
        const char *name;
        std::vector<uint32_t> pixels;
        int32_t width;
    };
    const Case cases[] = {
        {"photo-like", photoLikePixels(160, 120, 29), 160},
        {"random", randomPixels(90, 70, 31), 90},
    };
    for (const Case &c : cases) {
        Calculator calc = calculator();
        const int32_t height = static_cast<int32_t>(c.pixels.size()) / c.width;
        EXPECT_EQ(calc.createPicturePalette(asObject(runtime.bitmapPicture(c.width, height, c.pixels))), 251);
        const std::vector<uint32_t> expected = reference::palette(c.pixels);
        const std::vector<uint32_t> actual = entriesOf(calc);
        for (int32_t i = 0; i < 256; ++i)
            ASSERT_EQ(actual[i], expected[i]) << c.name << ": entry " << i;
    }
    runtime.expectBalanced();
}

// ---- agreement with the reference in every pixel layout ----

// Pixels in a few tight clusters of colour: many counts fall inside the neighbourhoods that
// choices clear, and into bins those neighbourhoods only partly cover.
std::vector<uint32_t> clusteredPixels(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> centres = randomPixels(40, 1, seed + 1);
    std::vector<uint32_t> pixels;
    for (int32_t i = 0; i < width * height; ++i) {
        const uint32_t centre = centres[random() % centres.size()];
        uint32_t pixel = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const int32_t v = static_cast<int32_t>(centre >> shift & 0xFF) + static_cast<int32_t>(random() % 11) - 5;
            pixel |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
        }
        pixels.push_back(pixel);
    }
    return pixels;
}

struct Layout {
    const char *name;
    int16_t depth;  // 0 for the runtime's bitmap
};

class PluginPaletteLayouts : public PluginPaletteConstruction, public ::testing::WithParamInterface<Layout> {};

TEST_P(PluginPaletteLayouts, PalettesMatchTheReference) {
    struct Case {
        const char *name;
        std::vector<uint32_t> pixels;
        int32_t width;
    };
    const Case cases[] = {
        {"photo-like", photoLikePixels(211, 157, 43), 211},
        {"clustered", clusteredPixels(230, 170, 47), 230},
        {"random", randomPixels(97, 71, 53), 97},
    };
    for (const Case &c : cases) {
        Calculator calc = calculator();
        const int32_t height = static_cast<int32_t>(c.pixels.size()) / c.width;
        FakePicture *picture = GetParam().depth == 0 ? runtime.bitmapPicture(c.width, height, c.pixels)
                                                     : runtime.worldPicture(c.width, height, GetParam().depth, c.pixels);
        EXPECT_EQ(calc.createPicturePalette(asObject(picture)), 251) << c.name;
        const std::vector<uint32_t> expected = reference::palette(c.pixels);
        const std::vector<uint32_t> actual = entriesOf(calc);
        for (int32_t i = 0; i < 256; ++i)
            ASSERT_EQ(actual[i], expected[i]) << c.name << ": entry " << i;
    }
    runtime.expectBalanced();
}

INSTANTIATE_TEST_SUITE_P(Layouts, PluginPaletteLayouts,
                         ::testing::Values(Layout{"Bitmap", 0}, Layout{"GWorld32", 32}, Layout{"GWorld24", 24}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plugintest
