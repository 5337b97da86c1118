// Pictures to index buffers, plain and with both kinds of dithering, and index buffers back to
// pictures: the worked examples, the edge cases of Count, failures, and agreement with the
// literal reference on photo-like and random pictures.
#include "pluginharness.h"
#include "reference.h"
#include "testpictures.h"

#include <sys/mman.h>

#include <algorithm>
#include <string>

namespace plugintest {
namespace {

// Found by the test printer next to the parameter types.
using plugintest::operator<<;

using reference::Method;

const Method Methods[] = {Method::Plain, Method::CarryError, Method::FloydSteinberg};

const char *nameOf(Method method) {
    return method == Method::Plain ? "Transform" : method == Method::CarryError ? "TransformFastDithering" : "TransformBetterDithering";
}

class PluginIndexTransforms : public PluginTest {
protected:
    RuntimeObject run(Calculator &calc, Method method, RuntimeObject picture) {
        switch (method) {
        case Method::Plain:
            return calc.transform(picture);
        case Method::CarryError:
            return calc.transformFastDithering(picture);
        case Method::FloydSteinberg:
            break;
        }
        return calc.transformBetterDithering(picture);
    }
    std::vector<uint8_t> indexes(Calculator &calc, Method method, FakePicture *picture) {
        const RuntimeObject block = run(calc, method, asObject(picture));
        EXPECT_NE(block, nullptr) << nameOf(method);
        return block ? indexesOf(block) : std::vector<uint8_t>{};
    }
};

// ---- worked examples ----

struct WorkedExample {
    const char *name;
    Method method;
    uint32_t grey;
    int32_t width, height;
    std::vector<uint8_t> expected;
};

TEST_F(PluginIndexTransforms, GreyPicturesOnABlackAndWhitePaletteGiveTheWorkedExamples) {
    const WorkedExample examples[] = {
        // 128 lies nearer to white (255) than to black.
        {"plain grey 128", Method::Plain, 0x808080, 3, 2, {1, 1, 1, 1, 1, 1}},
        // 128 -> white, error -127; 128 - 127 = 1 -> black, error +128; 256 -> white; and the
        // second row's first pixel receives the first row's last error.
        {"carried grey 128", Method::CarryError, 0x808080, 3, 2, {1, 0, 1, 0, 1, 0}},
        // The second pixel sees 128 + (7 * -127) / 16 = 128 - 55 = 73.
        {"Floyd-Steinberg grey 128", Method::FloydSteinberg, 0x808080, 3, 2, {1, 0, 1, 0, 1, 0}},
        // 64 -> black (error 64); 128 -> white; then 64 - 191 is limited to 0 -> black ...
        {"carried grey 64", Method::CarryError, 0x404040, 8, 1, {0, 1, 0, 1, 0, 1, 0, 1}},
        // Every pixel after the first sees 64 + 28 = 92: the error passed on is always 64 - 0.
        {"Floyd-Steinberg grey 64", Method::FloydSteinberg, 0x404040, 8, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const WorkedExample &e : examples) {
        Calculator calc = calculator();
        calc.setPalette({0x000000, 0xFFFFFF});
        FakePicture *picture = runtime.bitmapPicture(e.width, e.height, uniformPixels(e.width, e.height, e.grey));
        EXPECT_EQ(indexes(calc, e.method, picture), e.expected) << e.name;
    }
    runtime.expectBalanced();
}

TEST_F(PluginIndexTransforms, FloydSteinbergRoundsEachShareTowardZeroAndDropsSharesOutsideThePicture) {
    // Entries 0 and 100 on the red channel alone; the 2 x 2 picture is worked out share by share.
    // (40, _) -> entry 0, error 40: right 17, below-left dropped, below 12, below-right 2.
    // (30 + 17 = 47, _) -> entry 0, error 30: right dropped, below-left 5, below 9, below-right dropped.
    // Row 2: (60 + 12 + 5 = 77) -> entry 1 (100), error -40: right -17, below shares dropped.
    //        (50 - 17 + 2 + 9 = 44) -> entry 0.
    Calculator calc = calculator();
    calc.setPalette({0x000000, 0x640000});
    FakePicture *picture = runtime.bitmapPicture(2, 2, {0x280000, 0x1E0000, 0x3C0000, 0x320000});
    EXPECT_EQ(indexes(calc, Method::FloydSteinberg, picture), (std::vector<uint8_t>{0, 0, 1, 0}));
    // An error of -1 passes on no 7/16 share: (7 * -1) / 16 is 0, not -1. Red 2 goes to the
    // entry 3 (error -1); the next red 2 stays 2 and goes there too, where 1 would go to 0.
    calc.setPalette({0x000000, 0x030000});
    picture = runtime.bitmapPicture(2, 1, {0x020000, 0x020000});
    EXPECT_EQ(indexes(calc, Method::FloydSteinberg, picture), (std::vector<uint8_t>{1, 1}));
}

// ---- Count ----

TEST_F(PluginIndexTransforms, NoEntryInUseGivesIndex255AndOneEntryGivesIndex0) {
    const std::vector<uint32_t> pixels = randomPixels(7, 4, 11);
    for (int32_t count : {0, -1, -1000, 1}) {
        for (Method method : Methods) {
            Calculator calc = calculator();
            calc.setPalette(numberedEntries());
            calc.count() = count;
            const uint8_t expected = count == 1 ? 0 : 255;
            EXPECT_EQ(indexes(calc, method, runtime.bitmapPicture(7, 4, pixels)), std::vector<uint8_t>(28, expected))
                << nameOf(method) << " with Count " << count;
        }
    }
    runtime.expectBalanced();
}

TEST_F(PluginIndexTransforms, EqualNearestEntriesGiveTheLowerIndex) {
    Calculator calc = calculator();
    calc.setPalette({0x000000, 0xFFFFFF, 0xFF0000, 0x808080, 0x00FF00, 0x0000FF, 0x404040, 0x808080});
    for (Method method : Methods)
        EXPECT_EQ(indexes(calc, method, runtime.bitmapPicture(2, 1, {0x818181, 0x7F7F7F})), (std::vector<uint8_t>{3, 3}))
            << nameOf(method);
    // (7, 7, 7) lies 147 from both (14, 14, 14) and (0, 0, 0), at a corner of the cube of
    // colours it is searched with: still the lower index.
    calc.setPalette({0x0E0E0E, 0x000000});
    for (Method method : Methods)
        EXPECT_EQ(indexes(calc, method, runtime.bitmapPicture(1, 1, {0x070707})), std::vector<uint8_t>{0}) << nameOf(method);
}

TEST_F(PluginIndexTransforms, CountAbove256SearchesTheTableOnly) {
    Calculator calc = calculator();
    calc.setPalette(std::vector<uint32_t>(256, 0x000000));
    calc.entry(5) = 0xAACCEE;
    calc.count() = 100000;
    // The sought colour itself waits past the table, in the instance data's padding.
    calc.entry(256) = 0xABCDEF;
    for (Method method : Methods)
        EXPECT_EQ(indexes(calc, method, runtime.bitmapPicture(1, 1, {0xABCDEF})), std::vector<uint8_t>{5}) << nameOf(method);
}

TEST_F(PluginIndexTransforms, PixelsThatAreEntriesGiveTheSameBufferThroughEveryTransform) {
    Calculator calc = calculator();
    calc.setPalette(numberedEntries());
    for (Method method : Methods) {
        EXPECT_EQ(indexes(calc, method, runtime.bitmapPicture(9, 7, numberedPixels(9, 7))), numberedIndexes(9, 7))
            << nameOf(method);
        EXPECT_EQ(indexes(calc, method, runtime.bitmapPicture(1, 1, numberedPixels(1, 1))), numberedIndexes(1, 1))
            << nameOf(method);
    }
}

// ---- failures ----

TEST_F(PluginIndexTransforms, EachPictureTransformGivesNilAndHoldsNothingWhenItCannotWork) {
    Calculator calc = calculator();
    calc.setPalette(numberedEntries());
    FakePicture *unreadable = runtime.bitmapPicture(3, 3, numberedPixels(3, 3));
    unreadable->setRecordRowTable(nullptr);
    FakePicture *readable = runtime.bitmapPicture(3, 3, numberedPixels(3, 3));
    for (Method method : Methods) {
        EXPECT_EQ(run(calc, method, nullptr), nullptr) << nameOf(method);
        EXPECT_EQ(run(calc, method, asObject(unreadable)), nullptr) << nameOf(method);
    }
    // A block without an address for its bytes cannot take the indexes.
    runtime.newBlocksAddressless = true;
    for (Method method : Methods)
        EXPECT_EQ(run(calc, method, asObject(readable)), nullptr) << nameOf(method);
    runtime.expectBalanced();
}

TEST_F(PluginIndexTransforms, WithoutNewMemoryBlockEachPictureTransformGivesNilAndClosesThePicture) {
    Calculator calc = calculator();
    calc.setPalette(numberedEntries());
    runtime.refuse("newMemoryBlock");
    FakePicture *picture = runtime.worldPicture(3, 3, 32, numberedPixels(3, 3));
    for (Method method : Methods)
        EXPECT_EQ(run(calc, method, asObject(picture)), nullptr) << nameOf(method);
    runtime.expectBalanced();
}

TEST_F(PluginIndexTransforms, APictureOfMoreThan2To31PixelsGivesNilWithoutAskingForABlock) {
    // 46341 x 46341 pixels overflow a 32-bit count; every row of the bitmap is the same row.
    constexpr int32_t side = 46341;
    FakePicture *picture = runtime.bitmapPicture(1, 1, {0});
    picture->width = picture->height = side;
    picture->bitmapPixels.assign(side, 0x123456);
    picture->rowTable.assign(side, picture->bitmapPixels.data());
    picture->setRecordWord(RowTableWidthOffset, side);
    picture->setRecordWord(RowTableHeightOffset, side);
    picture->setRecordRowTable(picture->rowTable.data());
    Calculator calc = calculator();
    calc.setPalette(numberedEntries());
    runtime.calls.clear();
    for (Method method : Methods)
        EXPECT_EQ(run(calc, method, asObject(picture)), nullptr) << nameOf(method);
    for (const std::string &call : runtime.calls)
        EXPECT_EQ(call.rfind("newMemoryBlock", 0), std::string::npos) << call;
    runtime.expectBalanced();
}

TEST_F(PluginIndexTransforms, RowsMoreThan2GiBApartAreFoundWith64BitOffsets) {
    // A GWorld whose rows lie 1.5 GB apart: the third row starts 3 GB in. Only the touched pages
    // of the reservation are ever backed by memory.
    constexpr int64_t rowBytes = 1'500'000'000;
    const size_t reserved = static_cast<size_t>(3 * rowBytes);
    void *rows = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (rows == MAP_FAILED)
        GTEST_SKIP() << "cannot reserve 4.5 GB of address space";
    FakePicture *picture = runtime.worldPicture(2, 3, 32, numberedPixels(2, 3));
    const PixMapHandle map = picture->world->pixMap;
    char *const ownRows = map->baseAddr;
    const int32_t ownRowBytes = map->rowBytes;
    map->baseAddr = static_cast<char *>(rows);
    map->rowBytes = static_cast<int32_t>(rowBytes);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x)
            picture->setWorldPixel(x, y, numberedPixels(2, 3)[y * 2 + x]);
    Calculator calc = calculator();
    calc.setPalette(numberedEntries());
    EXPECT_EQ(indexes(calc, Method::Plain, picture), numberedIndexes(2, 3));
    map->baseAddr = ownRows;
    map->rowBytes = ownRowBytes;
    munmap(rows, reserved);
    runtime.expectBalanced();
}

// ---- index buffers back to pictures ----

TEST_F(PluginIndexTransforms, EveryIndexByteTakesTheColourOfItsEntryWhateverCount) {
    Calculator calc = calculator();
    calc.setPalette(numberedEntries());
    calc.count() = 5;
    std::vector<uint8_t> bytes(256);
    for (int32_t i = 0; i < 256; ++i)
        bytes[i] = static_cast<uint8_t>(255 - i);
    const RuntimeObject result = calc.transform(asObject(runtime.memoryBlock(bytes)), 16, 16);
    ASSERT_NE(result, nullptr);
    auto *picture = static_cast<FakePicture *>(runtime.received(result));
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_EQ(picture->pixel(i % 16, i / 16), numberedEntries()[255 - i]) << "byte " << i;
    runtime.expectBalanced();
}

TEST_F(PluginIndexTransforms, AnIndexBufferGivesNilWhenItIsMissingHasNoBytesOrIsTooShort) {
    Calculator calc = calculator();
    calc.setPalette(numberedEntries());
    EXPECT_EQ(calc.transform(nullptr, 2, 2), nullptr);
    FakeMemoryBlock *addressless = runtime.memoryBlock({1, 2, 3, 4});
    addressless->addressless = true;
    EXPECT_EQ(calc.transform(asObject(addressless), 2, 2), nullptr);
    EXPECT_EQ(calc.transform(asObject(runtime.memoryBlock({1, 2, 3})), 2, 2), nullptr);
    EXPECT_TRUE(runtime.newPicturesMade.empty());
    const RuntimeObject exact = calc.transform(asObject(runtime.memoryBlock({1, 2, 3, 4})), 2, 2);
    EXPECT_NE(exact, nullptr);
    if (exact)
        runtime.received(exact);
    runtime.expectBalanced();
}

TEST_F(PluginIndexTransforms, WithoutTheBlockSizeEntryExactlyWidthTimesHeightBytesAreRead) {
    runtime.refuse("memoryBlockGetSize");
    Calculator calc = calculator();
    calc.setPalette(numberedEntries());
    const RuntimeObject result = calc.transform(asObject(runtime.memoryBlock({1, 2, 3, 4, 5, 6, 7})), 3, 2);
    ASSERT_NE(result, nullptr);
    auto *picture = static_cast<FakePicture *>(runtime.received(result));
    EXPECT_EQ(picture->pixel(2, 1), numberedEntries()[6]);
    runtime.expectBalanced();
}

struct RoundTrip {
    const char *name;
    FakeRuntime::NewPictures backend;
    uint32_t alpha;
};

class PluginRoundTrip : public PluginIndexTransforms, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(PluginRoundTrip, APictureThroughItsIndexBufferComesBackInItsNearestEntries) {
    runtime.newPictures = GetParam().backend;
    const int32_t w = 13, h = 6;
    const std::vector<uint32_t> pixels = photoLikePixels(w, h, 3);
    FakePicture *picture = GetParam().backend == FakeRuntime::NewPictures::Bitmap
                               ? runtime.bitmapPicture(w, h, pixels)
                               : runtime.worldPicture(w, h, 32, pixels);
    Calculator calc = calculator();
    std::vector<uint32_t> entries = randomPixels(16, 16, 5);
    for (uint32_t &e : entries)
        e &= 0xFFFFFF;
    calc.setPalette(entries);
    const RuntimeObject block = calc.transform(asObject(picture));
    ASSERT_NE(block, nullptr);
    const RuntimeObject back = calc.transform(block, w, h);
    ASSERT_NE(back, nullptr);
    auto *result = static_cast<FakePicture *>(runtime.received(back));
    const std::vector<uint8_t> expected = reference::indexes(pixels, w, h, entries, 256, Method::Plain);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(result->pixel(x, y), entries[expected[y * w + x]] | GetParam().alpha) << x << "," << y;
    runtime.received(block);
    runtime.expectBalanced();
}

INSTANTIATE_TEST_SUITE_P(Backends, PluginRoundTrip,
                         ::testing::Values(RoundTrip{"Bitmap", FakeRuntime::NewPictures::Bitmap, 0},
                                           RoundTrip{"GWorld32", FakeRuntime::NewPictures::GWorld32, 0xFF000000u}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- agreement with the reference ----

struct OracleCase {
    const char *name;
    int32_t width, height;
    std::vector<uint32_t> (*pixels)(int32_t w, int32_t h, uint32_t seed);
    int32_t count;
    int32_t distinctEntries;  // the palette repeats this many colours, so that ties abound
};

// A palette of the picture's own colours with random ones among them, drawn from `distinct`
// colours in all.
std::vector<uint32_t> mixedPalette(const std::vector<uint32_t> &pixels, int32_t distinct) {
    std::vector<uint32_t> colours = randomPixels(distinct, 1, 23);
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = (i % 2 ? colours[i] : pixels[(i * 7919) % pixels.size()]) & 0xFFFFFF;
    std::vector<uint32_t> entries(256);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = colours[(i * 37) % colours.size()];
    return entries;
}

TEST_F(PluginIndexTransforms, EveryTransformMatchesTheReferenceOnPhotoLikeAndRandomPictures) {
    const OracleCase cases[] = {
        {"photo-like", 97, 61, photoLikePixels, 256, 256},
        {"random", 83, 47, randomPixels, 256, 256},
        {"photo-like, 37 entries", 64, 40, photoLikePixels, 37, 256},
        {"random, 12 colours repeated over the palette", 64, 40, randomPixels, 256, 12},
        {"random, one column", 1, 150, randomPixels, 256, 256},
        {"random, one row", 150, 1, randomPixels, 200, 256},
    };
    for (const OracleCase &c : cases) {
        const std::vector<uint32_t> pixels = c.pixels(c.width, c.height, 17);
        const std::vector<uint32_t> entries = mixedPalette(pixels, c.distinctEntries);
        Calculator calc = calculator();
        calc.setPalette(entries);
        calc.count() = c.count;
        FakePicture *picture = runtime.bitmapPicture(c.width, c.height, pixels);
        for (Method method : Methods) {
            const std::vector<uint8_t> expected = reference::indexes(pixels, c.width, c.height, entries, c.count, method);
            const std::vector<uint8_t> actual = indexes(calc, method, picture);
            ASSERT_EQ(actual.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(int{actual[i]}, int{expected[i]})
                    << c.name << ", " << nameOf(method) << ": pixel " << i % c.width << "," << i / c.width;
        }
    }
    runtime.expectBalanced();
}

// ---- agreement with the reference in every pixel layout ----
//
// The pictures that follow reach the search's less common paths: cells with more than eight
// entries that can be nearest, entries so far from the pixels that a distance no longer fits 16
// bits, palettes that repeat colours, and pictures of every height around the rows that
// Floyd-Steinberg dithers together.

struct Layout {
    const char *name;
    int16_t depth;  // 0 for the runtime's bitmap
};

class PluginTransformLayouts : public PluginIndexTransforms, public ::testing::WithParamInterface<Layout> {
protected:
    FakePicture *picture(int32_t w, int32_t h, const std::vector<uint32_t> &pixels) {
        return GetParam().depth == 0 ? runtime.bitmapPicture(w, h, pixels) : runtime.worldPicture(w, h, GetParam().depth, pixels);
    }
    // Every transform of the picture against the reference; the first differing pixel fails.
    void expectReference(const char *name, int32_t w, int32_t h, const std::vector<uint32_t> &pixels,
                         const std::vector<uint32_t> &entries, int32_t count) {
        Calculator calc = calculator();
        calc.setPalette(entries);
        calc.count() = count;
        FakePicture *p = picture(w, h, pixels);
        for (Method method : Methods) {
            const std::vector<uint8_t> expected = reference::indexes(pixels, w, h, entries, count, method);
            const std::vector<uint8_t> actual = indexes(calc, method, p);
            ASSERT_EQ(actual.size(), expected.size()) << name << ", " << nameOf(method);
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(int{actual[i]}, int{expected[i]})
                    << name << ", " << nameOf(method) << ": pixel " << i % w << "," << i / w;
        }
    }
};

// Pixels scattered within `spread` levels of the colour in each channel.
std::vector<uint32_t> pixelsAround(int32_t w, int32_t h, uint32_t colour, int32_t spread, uint32_t seed) {
    std::vector<uint32_t> pixels = randomPixels(w, h, seed);
    for (uint32_t &p : pixels) {
        uint32_t near = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const int32_t v = static_cast<int32_t>(colour >> shift & 0xFF) + static_cast<int32_t>(p >> shift & 0xFF) % (2 * spread + 1) - spread;
            near |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
        }
        p = near;
    }
    return pixels;
}

TEST_P(PluginTransformLayouts, APhotoLikePictureOnItsOwnPaletteMatchesTheReference) {
    const std::vector<uint32_t> pixels = photoLikePixels(331, 203, 41);
    // The palette the program builds for it: its own colours, then a run of repeated black.
    expectReference("photo-like", 331, 203, pixels, reference::palette(pixels), 256);
}

TEST_P(PluginTransformLayouts, PicturesOfEverySizeUpTo5By9MatchTheReference) {
    for (int32_t h = 1; h <= 9; ++h) {
        for (int32_t w = 1; w <= 5; ++w) {
            const std::vector<uint32_t> pixels = randomPixels(w, h, static_cast<uint32_t>(10 * h + w));
            const std::string name = std::to_string(w) + " x " + std::to_string(h);
            expectReference(name.c_str(), w, h, pixels, mixedPalette(pixels, 256), 256);
        }
    }
}

TEST_P(PluginTransformLayouts, EntriesFarFromEveryPixelMatchTheReference) {
    // Pale pixels and only black and the primaries: every distance is above 65535, and which
    // primary is nearest changes from pixel to pixel.
    const std::vector<uint32_t> pixels = pixelsAround(61, 37, 0xD0D0D0, 40, 5);
    expectReference("primaries", 61, 37, pixels, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, 4);
    expectReference("black and a dark grey", 61, 37, pixels, {0x000000, 0x0A0A0A}, 2);
}

TEST_P(PluginTransformLayouts, EntriesCrowdedAroundThePixelsMatchTheReference) {
    // 216 entries 3 levels apart around the pixels' colour: many entries can be nearest in a
    // cell of the colour cube, and many lie equally near.
    std::vector<uint32_t> entries;
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b)
                entries.push_back((90 + 3 * r) << 16 | (90 + 3 * g) << 8 | (90 + 3 * b));
    entries.resize(256, 0x606060);
    expectReference("crowded", 73, 45, pixelsAround(73, 45, 0x606060, 20, 9), entries, 256);
    expectReference("crowded, 100 entries", 73, 45, pixelsAround(73, 45, 0x606060, 20, 9), entries, 100);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PluginTransformLayouts,
                         ::testing::Values(Layout{"Bitmap", 0}, Layout{"GWorld32", 32}, Layout{"GWorld24", 24}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plugintest
