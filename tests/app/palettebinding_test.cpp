// The palette plug-in as the program reaches it: the built plug-in loaded by the runtime,
// objects made by the runtime, members called through the program's binding table.
#include "appfixture.h"
#include "pluginfixture.h"

namespace kelvaro::testing {
namespace {

// Each test gets a fresh object made through the runtime. The base SetUp runs first, and
// ASSERT_TRUE ends the test if New gives nil, so no test body calls members on nothing.
class PaletteBindingTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        pc = PaletteCalculatorZQM::New();
        ASSERT_TRUE(pc);
    }
    PaletteCalculatorZQM pc;
};

TEST_F(PaletteBindingTest, everyMemberIsBoundAndANewObjectCountsAllEntries) {
    const PluginEntrypoints &e = pluginEntrypoints();
    const auto bound = [](auto slot) { return slot != nullptr; };
    // A null slot means that member was not bound from the loaded plug-in.
    for (bool slotBound :
         {bound(e.Col), bound(e.ColSet), bound(e.CountColors), bound(e.GetIndexOfColor),
          bound(e.GetNearestIndexOfColor), bound(e.GetNearestIndexOfColorRGB),
          bound(e.GetIndexOfColorRGB), bound(e.Transform), bound(e.TransformFastDithering),
          bound(e.TransformBetterDithering), bound(e.TransformBuffer), bound(e.CreatePicturePalette)})
        EXPECT_TRUE(slotBound);
    // A new object counts the full table of 256 entries.
    EXPECT_EQ(pc.Count(), 256);
    EXPECT_TRUE(framework::pluginLoadReports().empty());
}

// Indexes wrap modulo 256: 300 lands on 44, 256 on 0, and -1 on 255.
TEST_F(PaletteBindingTest, colIndexWrapsAtTheEntryTable) {
    pc.setCol(300, 0x00123456);
    EXPECT_EQ(pc.Col(44), 0x00123456u);
    pc.setCol(0, 0x00ABCDEF);
    pc.setCol(255, 0x00FEDCBA);
    EXPECT_EQ(pc.Col(256), 0x00ABCDEFu);
    EXPECT_EQ(pc.Col(-1), 0x00FEDCBAu);
}

TEST_F(PaletteBindingTest, countColorsFollowsCount) {
    for (int32_t i = 0; i < 256; ++i)
        pc.setCol(i, 0x00102030);
    EXPECT_EQ(pc.CountColors(), 1);
    pc.setCol(7, 0x00000001);
    EXPECT_EQ(pc.CountColors(), 2);
    // Once Count is set, CountColors gives that count back as it is, even -3.
    for (int32_t count : {1, 0, -3}) {
        pc.setCount(count);
        EXPECT_EQ(pc.CountColors(), count);
    }
}

TEST_F(PaletteBindingTest, exactSearchesCompareAsTheirFormSays) {
    for (int32_t i = 0; i < 256; ++i)
        pc.setCol(i, 0x00000000);
    pc.setCol(3, 0x00FF0000);
    pc.setCol(9, 0x05FF0000);  // a non-zero top byte
    // The packed form compares all 32 bits, so 0x01FF0000 misses both entry 3 (top byte 00) and
    // entry 9 (top byte 05). The channel form finds entry 3.
    EXPECT_EQ(pc.GetIndexOfColor(0x01FF0000), -1);
    EXPECT_EQ(pc.GetIndexOfColor(0x05FF0000), 9);
    EXPECT_EQ(pc.GetIndexOfColor(255, 0, 0), 3);
    EXPECT_EQ(pc.GetIndexOfColor(256, 0, 0), -1);
    // Red 256 or green -4 lies outside a byte, yet the nearest search still lands on entry 3, the
    // lower of the two red entries.
    EXPECT_EQ(pc.GetNearestIndexOfColor(256, 0, 0), 3);
    EXPECT_EQ(pc.GetNearestIndexOfColor(255, -4, 0), 3);
}

TEST_F(PaletteBindingTest, nearestSearchesTakeTheLowestIndexOnTies) {
    pc.setCount(3);
    pc.setCol(0, 0x00000010);
    pc.setCol(1, 0x00000030);
    pc.setCol(2, 0x00000030);
    // Blue 0x20 is 0x10 from entry 0 and also 0x10 from entries 1 and 2, so entry 0 wins. Blue
    // 0x31 is one away from entries 1 and 2, so entry 1 wins.
    EXPECT_EQ(pc.GetNearestIndexOfColor(0, 0, 0x20), 0);
    EXPECT_EQ(pc.GetNearestIndexOfColor(0, 0, 0x31), 1);
}

TEST_F(PaletteBindingTest, colourFormOfTheNearestSearchLooksForTheColourItself) {
    pc.setCount(2);
    pc.setCol(0, 0x00FF0000);
    pc.setCol(1, 0x00000000);
    EXPECT_EQ(pc.GetNearestIndexOfColor(0x00FF0000), 0);
    EXPECT_EQ(pc.GetNearestIndexOfColor(255, 0, 0), 0);
    EXPECT_EQ(pc.GetNearestIndexOfColor(0x00000005), 1);
}

// With Count 0, the nearest searches also give -1 instead of naming an entry.
TEST_F(PaletteBindingTest, everySearchAnswersMinusOneWithoutEntries) {
    pc.setCount(0);
    EXPECT_EQ(pc.GetIndexOfColor(0x00000000), -1);
    EXPECT_EQ(pc.GetIndexOfColor(0, 0, 0), -1);
    EXPECT_EQ(pc.GetNearestIndexOfColor(0x00000000), -1);
    EXPECT_EQ(pc.GetNearestIndexOfColor(0, 0, 0), -1);
}

TEST_F(PaletteBindingTest, countBeyondTheTableNeverReadsPastIt) {
    for (int32_t i = 0; i < 256; ++i)
        pc.setCol(i, static_cast<framework::Color>(i));
    // Entry i holds colour i. So 0x200 is not among them, blue 255 is exactly entry 255, and
    // CountColors stops at 256 rather than 100000.
    pc.setCount(100000);
    EXPECT_EQ(pc.GetIndexOfColor(0x00000200), -1);
    EXPECT_EQ(pc.GetNearestIndexOfColor(0, 0, 255), 255);
    EXPECT_EQ(pc.CountColors(), 256);
}

TEST_F(PaletteBindingTest, unboundMembersAreANilErrorNotACrash) {
    PaletteCalculatorZQM none = PaletteCalculatorZQM();
    EXPECT_FALSE(none);
    EXPECT_THROW(none.Col(0), framework::NilObjectException);
}

}  // namespace
}  // namespace kelvaro::testing

namespace kelvaro::testing {
namespace {

TEST_F(PaletteBindingTest, pictureToIndexesAndBackThroughTheRuntime) {
    auto picture = framework::Picture::New(6, 4, 32);
    // The left three columns are opaque red and the right three opaque blue, so the palette made
    // next has two colours to find.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            picture->row(y)[x] = (x < 3 ? 0xFFFF0000u : 0xFF0000FFu);
    EXPECT_GE(pc.CreatePicturePalette(picture), 1);
    const int32_t before = picture->referenceCount();
    auto indexes = pc.TransformBetterDithering(picture);
    ASSERT_TRUE(indexes);
    // One index per pixel: 6 x 4 = 24.
    EXPECT_EQ(indexes->Size(), 24);
    EXPECT_EQ(indexes->referenceCount(), 1);
    EXPECT_EQ(picture->referenceCount(), before);  // borrowed for the call only
    auto back = pc.Transform(indexes, 6, 4);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->referenceCount(), 1);
    // The runtime's pictures are row-table bitmaps: the plug-in writes colours with alpha 0.
    EXPECT_EQ(back->row(0)[0], 0x00FF0000u);
    EXPECT_EQ(back->row(3)[5], 0x000000FFu);
    // A block shorter than width x height gives nil instead of a read past its end.
    EXPECT_FALSE(pc.Transform(indexes, 6, 5));
    EXPECT_FALSE(pc.Transform(framework::Ref<framework::MemoryBlock>(), 6, 4));
}

}  // namespace
}  // namespace kelvaro::testing
