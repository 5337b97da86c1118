// Pixel access to the runtime's pictures through the members that read and write them: the
// GWorld, bitmap and conversion paths, the picture backend that the first picture settles, and
// every open matched by its close. Each test loads its own copy of the plug-in, so each starts
// with the backend undecided.
#include "pluginharness.h"
#include "testpictures.h"

namespace plugintest {
namespace {

// Found by the test printer next to the parameter types.
using plugintest::operator<<;

// 15 pixels, so each one gets its own palette index.
constexpr int32_t W = 5, H = 3;

class PluginPixelAccess : public PluginTest {
protected:
    // The Calculator can only be made here, because the class definition is known only after
    // PluginTest::SetUp has started the plug-in.
    void SetUp() override {
        PluginTest::SetUp();
        palette.emplace(runtime, *definition);
        // With one distinct colour per index, every pixel that is read back names the index it was
        // made from.
        palette->setPalette(numberedEntries());
    }
    // The picture read through Transform(Pic): nil, or the indexes of its pixels.
    std::optional<std::vector<uint8_t>> read(FakePicture *picture) {
        // A null block means the plug-in could not read the picture.
        const RuntimeObject block = palette->transform(asObject(picture));
        if (!block)
            return std::nullopt;
        return indexesOf(block);
    }
    // Only what the plug-in asks from here on.
    void forgetCalls() { runtime.calls.clear(); }

    // Filled by SetUp and used by every test in this fixture.
    std::optional<Calculator> palette;
};

// ---- reading, per kind of picture ----

struct PictureKind {
    const char *name;
    // The kind of picture the runtime hands out when the plug-in asks for a new one. It matters
    // only when a picture has to be drawn into a temporary.
    FakeRuntime::NewPictures newPictures;
    // Builds the W x H picture under test from the given pixels.
    FakePicture *(*make)(FakeRuntime &runtime, const std::vector<uint32_t> &pixels);
};

// Pairs each source picture with the new-picture kind that its read depends on. The converted
// kinds are read through a temporary of that kind.
const PictureKind PictureKinds[] = {
    {"Bitmap", FakeRuntime::NewPictures::Bitmap,
     [](FakeRuntime &rt, const std::vector<uint32_t> &p) { return rt.bitmapPicture(W, H, p); }},
    {"GWorld32", FakeRuntime::NewPictures::GWorld32,
     [](FakeRuntime &rt, const std::vector<uint32_t> &p) { return rt.worldPicture(W, H, 32, p); }},
    {"GWorld32WithPaddedRows", FakeRuntime::NewPictures::GWorld32,
     [](FakeRuntime &rt, const std::vector<uint32_t> &p) { return rt.worldPicture(W, H, 32, p, 3); }},
    {"GWorld24WithPaddedRows", FakeRuntime::NewPictures::GWorld24,
     [](FakeRuntime &rt, const std::vector<uint32_t> &p) { return rt.worldPicture(W, H, 24, p, 2); }},
    {"ConvertedFromType1", FakeRuntime::NewPictures::GWorld32,
     [](FakeRuntime &rt, const std::vector<uint32_t> &p) { return rt.opaquePicture(W, H, p, {1}); }},
    {"ConvertedFromType3", FakeRuntime::NewPictures::GWorld24,
     [](FakeRuntime &rt, const std::vector<uint32_t> &p) { return rt.opaquePicture(W, H, p, {3}); }},
};

class PluginReadingEachKind : public PluginPixelAccess, public ::testing::WithParamInterface<PictureKind> {};

TEST_P(PluginReadingEachKind, ReadsEveryPixelInItsPlaceAndGivesBackEveryLockAndReference) {
    // Set before the picture is made, so that a conversion gets a temporary of the right kind.
    runtime.newPictures = GetParam().newPictures;
    FakePicture *picture = GetParam().make(runtime, numberedPixels(W, H));
    EXPECT_EQ(read(picture), numberedIndexes(W, H));
    // Every description lock must have been released and every reference given back.
    runtime.expectBalanced();
}

// The kind's name becomes the test's suffix, e.g. .../GWorld32.
INSTANTIATE_TEST_SUITE_P(Kinds, PluginReadingEachKind, ::testing::ValuesIn(PictureKinds),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- conversion ----

TEST_F(PluginPixelAccess, APictureOfAnotherKindIsDrawnIntoATemporary32BitPictureOfItsDescribedSize) {
    runtime.newPictures = FakeRuntime::NewPictures::GWorld32;
    // A picture the plug-in can only read by converting it. Its list holds type 3, the last type
    // the plug-in asks for.
    FakePicture *picture = runtime.opaquePicture(W, H, numberedPixels(W, H), {3});
    // The description decides the size: the temporary picture is one column narrower.
    picture->describedWidth = W - 1;
    // Clears the calls made while the picture was built, so that the prefix below starts with the
    // plug-in's first request.
    forgetCalls();
    const auto indexes = read(picture);
    ASSERT_TRUE(indexes);
    // 12 indexes, from the 4 x 3 temporary.
    EXPECT_EQ(indexes->size(), static_cast<size_t>((W - 1) * H));
    // The native description is locked and released; types 1 and 2 are refused and type 3 is
    // granted and released; then the temporary is made and drawn through the Graphics object's
    // DrawPicture.
    const std::vector<std::string> asked = {"lockPictureDescription", "unlockPictureDescription",
                                            "LockPictureDescriptionOfType 1", "LockPictureDescriptionOfType 2",
                                            "LockPictureDescriptionOfType 3", "unlockPictureDescription",
                                            "newPicture 4x3x32", "pluginPictureGraphicsGetter",
                                            std::string("LoadObjectMethod ") + DrawPictureDeclaration,
                                            "DrawPicture"};
    // Only this prefix is pinned, because later calls read and release the temporary.
    ASSERT_GE(runtime.calls.size(), asked.size());
    EXPECT_EQ(std::vector<std::string>(runtime.calls.begin(), runtime.calls.begin() + asked.size()), asked);
    ASSERT_EQ(runtime.draws.size(), 1u);
    const DrawCall &draw = runtime.draws[0];
    EXPECT_EQ(draw.image, asObject(picture));
    // The destination and source rectangles both cover the 4 x 3 described area from the origin.
    EXPECT_EQ((std::vector<int32_t>{draw.x, draw.y, draw.w, draw.h, draw.sx, draw.sy, draw.sw, draw.sh}),
              (std::vector<int32_t>{0, 0, W - 1, H, 0, 0, W - 1, H}));
    // The temporary picture and its Graphics object are released, the borrowed picture untouched.
    ASSERT_EQ(runtime.newPicturesMade.size(), 1u);
    // No reference to the temporary outlives the read.
    EXPECT_EQ(runtime.newPicturesMade[0]->references, 0);
    runtime.expectBalanced();
}

TEST_F(PluginPixelAccess, AConversionThatCannotDrawStillReadsTheNewPictureAsTheRuntimeMadeIt) {
    runtime.newPictures = FakeRuntime::NewPictures::GWorld32;
    // Without Graphics nothing can be drawn, yet the blank temporary is still read.
    runtime.offersGraphics = false;
    FakePicture *first = runtime.opaquePicture(W, H, numberedPixels(W, H));
    // The runtime's new pictures are white.
    const std::vector<uint8_t> white(W * H, static_cast<uint8_t>(palette->nearestIndexOfColor(0xFFFFFFu)));
    EXPECT_EQ(read(first), white);
    runtime.offersGraphics = true;
    // Now Graphics is offered but DrawPicture is missing, which is the second way a draw can fail.
    runtime.offersDrawPicture = false;
    FakePicture *second = runtime.opaquePicture(W, H, numberedPixels(W, H));
    EXPECT_EQ(read(second), white);
    // Neither read reached a draw.
    EXPECT_TRUE(runtime.draws.empty());
    runtime.expectBalanced();
}

TEST_F(PluginPixelAccess, AConversionNestsOnceOnly) {
    // The temporary is itself a picture that needs converting. The plug-in must give up rather
    // than convert it again, so exactly one picture is made.
    runtime.newPictures = FakeRuntime::NewPictures::Opaque;
    FakePicture *picture = runtime.opaquePicture(W, H, numberedPixels(W, H));
    EXPECT_EQ(read(picture), std::nullopt);
    EXPECT_EQ(runtime.newPicturesMade.size(), 1u);
    runtime.expectBalanced();
}

TEST_F(PluginPixelAccess, AConversionFailsWithoutATemporaryPictureOrWithAnEmptyDescription) {
    // With no temporary, the conversion fails before any size is checked.
    runtime.refuse("newPicture");
    FakePicture *picture = runtime.opaquePicture(W, H, numberedPixels(W, H));
    EXPECT_EQ(read(picture), std::nullopt);
    runtime.offer("newPicture");
    runtime.newPictures = FakeRuntime::NewPictures::GWorld32;
    // A zero width, a zero height, and a negative size.
    for (auto size : {std::pair{0, H}, std::pair{W, 0}, std::pair{-1, -1}}) {
        picture->describedWidth = size.first;
        picture->describedHeight = size.second;
        EXPECT_EQ(read(picture), std::nullopt) << size.first << " x " << size.second;
    }
    // None of these sizes led to a new picture.
    EXPECT_TRUE(runtime.newPicturesMade.empty());
    runtime.expectBalanced();
}

// ---- copying bitmap rows when the runtime cannot draw ----

class PluginCopyingBitmapRows : public PluginPixelAccess {
protected:
    // A picture the runtime describes natively as type 2, also granted as a bitmap; the runtime's
    // new pictures are GWorlds that also keep a bitmap, where the copy lands.
    FakePicture *source(int32_t w, int32_t h) {
        // Each new picture keeps a GWorld and a bitmap, and drawing is withheld, so only the row
        // copy can put pixels into the temporary.
        runtime.newPictures = FakeRuntime::NewPictures::GWorld32AndBitmap;
        runtime.offersDrawPicture = false;
        FakePicture *picture = runtime.bitmapPicture(w, h, numberedPixels(w, h));
        picture->nativeType = 2;
        // Granted as type 2 and as the row-table description, so that both the conversion and the
        // row copy can find this picture.
        picture->grantedTypes = {2, PictureDescriptionRowTable};
        // Gives the same pixels however the picture is described.
        picture->opaquePixels = numberedPixels(w, h);
        return picture;
    }
    FakePicture *temporary() {
        // Exactly one temporary is expected. Returning null on a mismatch lets callers stop on
        // their ASSERT_NE.
        EXPECT_EQ(runtime.newPicturesMade.size(), 1u);
        return runtime.newPicturesMade.empty() ? nullptr : runtime.newPicturesMade[0];
    }
};

TEST_F(PluginCopyingBitmapRows, CopiesEveryRowThroughBothRowTablesAndReleasesBothDescriptions) {
    FakePicture *picture = source(W, H);
    ASSERT_TRUE(read(picture));
    FakePicture *copy = temporary();
    ASSERT_NE(copy, nullptr);
    // Every pixel of the temporary must equal the source pixel at the same place.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            EXPECT_EQ(copy->bitmapPixel(x, y), picture->bitmapPixel(x, y)) << x << "," << y;
    // The temporary's cache is cleared once after the copy.
    EXPECT_EQ(copy->cacheClears, 1);
    runtime.expectBalanced();
}

TEST_F(PluginCopyingBitmapRows, CopiesNothingBetweenBitmapsOfDifferentSizesOrBadRecords) {
    struct Case {
        const char *name;
        void (*spoil)(FakePicture *source);
    };
    const Case cases[] = {
        {"wider source bitmap", [](FakePicture *s) { s->setRecordWord(RowTableWidthOffset, W + 1); }},
        {"taller source bitmap", [](FakePicture *s) { s->setRecordWord(RowTableHeightOffset, H + 1); }},
        {"source's first word not 0", [](FakePicture *s) { s->setRecordWord(0, 1); }},
        {"source without row table", [](FakePicture *s) { s->setRecordRowTable(nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakePicture *picture = source(W, H);
        c.spoil(picture);
        // Drops the previous case's temporary, so that temporary() sees only this case's.
        runtime.newPicturesMade.clear();
        ASSERT_TRUE(read(picture));
        FakePicture *copy = temporary();
        ASSERT_NE(copy, nullptr);
        // The pixel keeps the white 0xFFFFFFFF of a new picture.
        EXPECT_EQ(copy->bitmapPixel(0, 0), 0xFFFFFFFFu) << "nothing copied";
        // The cache is still cleared once although no row was copied.
        EXPECT_EQ(copy->cacheClears, 1);
    }
    runtime.expectBalanced();
}

TEST_F(PluginCopyingBitmapRows, ARefusedDescriptionOfEitherPictureCopiesNothing) {
    FakePicture *picture = source(W, H);
    // The source now refuses the row-table description.
    picture->grantedTypes = {2};
    ASSERT_TRUE(read(picture));
    // Nothing was copied and nothing was cleared.
    EXPECT_EQ(temporary()->cacheClears, 0) << "the source refused: nothing else asked";

    runtime.newPicturesMade.clear();
    picture = source(W, H);
    // New pictures without a bitmap: the destination refuses.
    runtime.newPictures = FakeRuntime::NewPictures::GWorld32;
    forgetCalls();
    ASSERT_TRUE(read(picture));
    EXPECT_EQ(temporary()->cacheClears, 1) << "the destination refused";
    // The same request made twice means both pictures were asked.
    EXPECT_EQ(runtime.timesCalled("LockPictureDescriptionOfType 10"), 2);
    runtime.expectBalanced();
}

// ---- GWorlds that cannot be read ----

struct BrokenWorld {
    const char *name;
    void (*spoil)(FakePicture *picture);
};

// Depth16 has no spoil, and the test makes it a 16-bit GWorld instead.
const BrokenWorld BrokenWorlds[] = {
    {"Depth16", nullptr},
    {"NoWorldInTheDescription", [](FakePicture *p) {
         // The world is disposed before the pointer is cleared, so nothing is left open.
         DisposeOffscreenWorld(p->world);
         p->world = nullptr;
     }},
    {"NoPixelMap", [](FakePicture *p) { p->world->pixMap = nullptr; }},
    {"PurgedPixels", [](FakePicture *p) { p->world->pixMap->purged = 1; }},
    {"NoBaseAddress", [](FakePicture *p) { p->world->pixMap->baseAddr = nullptr; }},
};

class PluginUnreadableWorld : public PluginPixelAccess, public ::testing::WithParamInterface<BrokenWorld> {};

TEST_P(PluginUnreadableWorld, FailsHoldingNothingAndStillSettlesTheGWorldBackend) {
    // A 32-bit world for the spoiled cases, 16-bit for the one without a spoil.
    FakePicture *world = runtime.worldPicture(W, H, GetParam().spoil ? 32 : 16, numberedPixels(W, H));
    if (GetParam().spoil)
        GetParam().spoil(world);
    EXPECT_EQ(read(world), std::nullopt);
    runtime.expectBalanced();
    forgetCalls();
    // The failed GWorld has still settled the backend, so a bitmap is refused without its
    // description ever being asked for.
    EXPECT_EQ(read(runtime.bitmapPicture(W, H, numberedPixels(W, H))), std::nullopt);
    EXPECT_EQ(runtime.timesCalled("LockPictureDescriptionOfType 10"), 0);
    runtime.expectBalanced();
}

INSTANTIATE_TEST_SUITE_P(Worlds, PluginUnreadableWorld, ::testing::ValuesIn(BrokenWorlds),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- bitmaps that cannot be read ----

struct BrokenBitmap {
    const char *name;
    void (*spoil)(FakePicture *picture);
};

// Each entry damages one part of the record that the bitmap path checks before reading.
const BrokenBitmap BrokenBitmaps[] = {
    {"FirstWordNotZero", [](FakePicture *p) { p->setRecordWord(0, 7); }},
    {"NoRowTable", [](FakePicture *p) { p->setRecordRowTable(nullptr); }},
    {"ZeroWordAt7224", [](FakePicture *p) { p->setRecordWord(RowTableValidOffset, 0); }},
    {"NoRecord", [](FakePicture *p) { p->record.clear(); }},
    {"GrantedAsAnotherType", [](FakePicture *p) { p->bitmapTypeWord = 2; }},
};

class PluginUnreadableBitmap : public PluginPixelAccess, public ::testing::WithParamInterface<BrokenBitmap> {};

TEST_P(PluginUnreadableBitmap, FailsHoldingNothingAndStillSettlesTheBitmapBackend) {
    FakePicture *bitmap = runtime.bitmapPicture(W, H, numberedPixels(W, H));
    // Every case here has a spoil.
    GetParam().spoil(bitmap);
    EXPECT_EQ(read(bitmap), std::nullopt);
    runtime.expectBalanced();
    forgetCalls();
    // The failed bitmap has settled the bitmap backend, so the GWorld is refused as well.
    EXPECT_EQ(read(runtime.worldPicture(W, H, 32, numberedPixels(W, H))), std::nullopt);
    EXPECT_EQ(runtime.timesCalled("lockPictureDescription"), 0);
    // One bitmap request, and no native description asked for.
    EXPECT_EQ(runtime.timesCalled("LockPictureDescriptionOfType 10"), 1);
    runtime.expectBalanced();
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, PluginUnreadableBitmap, ::testing::ValuesIn(BrokenBitmaps),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the backend, settled by the first picture ----

TEST_F(PluginPixelAccess, OnceAGWorldWasSeenTheBitmapPathIsNeverTried) {
    // The first read settles the GWorld backend.
    EXPECT_TRUE(read(runtime.worldPicture(W, H, 32, numberedPixels(W, H))));
    forgetCalls();
    EXPECT_EQ(read(runtime.bitmapPicture(W, H, numberedPixels(W, H))), std::nullopt);
    EXPECT_EQ(runtime.timesCalled("LockPictureDescriptionOfType 10"), 0);
    // A 24-bit world is still read after that.
    EXPECT_TRUE(read(runtime.worldPicture(W, H, 24, numberedPixels(W, H))));
    runtime.expectBalanced();
}

TEST_F(PluginPixelAccess, OnceABitmapWasGrantedOnlyBitmapsAreAskedFor) {
    EXPECT_TRUE(read(runtime.bitmapPicture(W, H, numberedPixels(W, H))));
    forgetCalls();
    EXPECT_EQ(read(runtime.worldPicture(W, H, 32, numberedPixels(W, H))), std::nullopt);
    // Even a picture that offers types 1 to 3 gets only the bitmap request.
    EXPECT_EQ(read(runtime.opaquePicture(W, H, numberedPixels(W, H), {1, 2, 3})), std::nullopt);
    const std::vector<std::string> asked = {"LockPictureDescriptionOfType 10", "LockPictureDescriptionOfType 10"};
    EXPECT_EQ(runtime.calls, asked) << "no native description, no other type, no conversion";
    runtime.expectBalanced();
}

TEST_F(PluginPixelAccess, TheLowByteOfTheRuntimesAnswerSaysWhetherADescriptionWasGranted) {
    // The answer is nonzero, yet its low byte is 0.
    runtime.refusalAnswer = 0x100;
    // With nothing granted, nothing is converted.
    EXPECT_EQ(read(runtime.opaquePicture(W, H, numberedPixels(W, H), {})), std::nullopt);
    EXPECT_TRUE(runtime.newPicturesMade.empty()) << "0x100 is a refusal";
    // A refused picture settles no backend.
    EXPECT_TRUE(read(runtime.bitmapPicture(W, H, numberedPixels(W, H)))) << "the bitmap path is still open";
    runtime.expectBalanced();
}

// ---- writing ----

struct WrittenKind {
    const char *name;
    FakeRuntime::NewPictures newPictures;
    uint32_t alpha;  // of every written pixel, as its picture keeps it
};

class PluginWritingEachKind : public PluginPixelAccess, public ::testing::WithParamInterface<WrittenKind> {};

TEST_P(PluginWritingEachKind, WritesEveryPixelInItsPlaceInTheLayoutOfTheNewPicture) {
    runtime.newPictures = GetParam().newPictures;
    std::vector<uint8_t> indexes = numberedIndexes(W, H);
    forgetCalls();
    // The write form turns the W x H block of indexes into a new picture.
    const RuntimeObject result = palette->transform(asObject(runtime.memoryBlock(indexes)), W, H);
    ASSERT_NE(result, nullptr);
    // Takes the returned picture as the test's own, which keeps the balance check right.
    auto *picture = static_cast<FakePicture *>(runtime.received(result));
    ASSERT_EQ(runtime.newPicturesMade.size(), 1u);
    EXPECT_EQ(picture, runtime.newPicturesMade[0]);
    // The block's bytes are fetched before anything else.
    EXPECT_EQ(runtime.calls.front(), "memoryBlockGetPtr");
    // Every kind is asked for as 5 x 3 at 32 bits, the 24-bit one included.
    EXPECT_EQ(runtime.timesCalled("newPicture 5x3x32"), 1);
    const std::vector<uint32_t> entries = numberedEntries();
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            EXPECT_EQ(picture->pixel(x, y), entries[numberedIndex(W, x, y)] | GetParam().alpha) << x << "," << y;
    // Once when the access closed, once more for the finished picture.
    EXPECT_EQ(picture->cacheClears, 2);
    runtime.expectBalanced();
}

INSTANTIATE_TEST_SUITE_P(Kinds, PluginWritingEachKind,
                         ::testing::Values(WrittenKind{"Bitmap", FakeRuntime::NewPictures::Bitmap, 0},
                                           WrittenKind{"GWorld32", FakeRuntime::NewPictures::GWorld32, 0xFF000000u},
                                           WrittenKind{"GWorld24", FakeRuntime::NewPictures::GWorld24, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PluginPixelAccess, NewPicturesAreMadeOnlyWithinTheSizeLimits) {
    runtime.refuse("newPicture");
    // When the runtime refuses a new picture, the write fails.
    EXPECT_EQ(palette->transform(asObject(runtime.memoryBlock({1})), 1, 1), nullptr);
    runtime.offer("newPicture");
    struct Case {
        int32_t width, height;
        bool made;
    };
    // Each side must be between 1 and 32767.
    const Case cases[] = {
        {32767, 1, true}, {1, 32767, true}, {32768, 1, false}, {1, 32768, false},
        {0, 5, false},    {5, 0, false},    {-1, 5, false},    {5, -1, false},
    };
    for (const Case &c : cases) {
        // An accepted size gets exactly width * height bytes. A rejected one gets 40000 bytes,
        // more than any of these sizes needs, so the block's length is never the reason for the
        // rejection.
        const size_t bytes = c.made ? static_cast<size_t>(c.width) * c.height : 40000;
        runtime.newPicturesMade.clear();
        const RuntimeObject result = palette->transform(asObject(runtime.memoryBlock(std::vector<uint8_t>(bytes, 3))),
                                                     c.width, c.height);
        EXPECT_EQ(result != nullptr, c.made) << c.width << " x " << c.height;
        EXPECT_EQ(runtime.newPicturesMade.size(), c.made ? 1u : 0u) << c.width << " x " << c.height;
        // Releases the picture the write returned.
        if (result)
            runtime.received(result);
    }
    runtime.expectBalanced();
}

TEST_F(PluginPixelAccess, ANewPictureOfAnotherSizeThanAskedIsNotWritten) {
    // The runtime makes a 6 x 3 picture where 5 x 3 was asked for.
    runtime.newPicturesWiderBy = 1;
    EXPECT_EQ(palette->transform(asObject(runtime.memoryBlock(numberedIndexes(W, H))), W, H), nullptr);
    ASSERT_EQ(runtime.newPicturesMade.size(), 1u);
    // The extra column of the last row is still the new picture's white.
    EXPECT_EQ(runtime.newPicturesMade[0]->bitmapPixel(W, H - 1), 0xFFFFFFFFu) << "the picture stays as made";
    runtime.expectBalanced();
}

}  // namespace
}  // namespace plugintest
