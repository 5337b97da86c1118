// The palette plug-in as the program reaches it: the built plug-in loaded by the runtime,
// objects made by the runtime, members called through the program's binding table.
#include "appfixture.h"
#include "pluginfixture.h"

namespace kelvaro::testing {
namespace {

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
    for (void *slot : {e.Col, e.ColSet, e.CountColors, e.GetIndexOfColor, e.GetNearestIndexOfColor,
                       e.GetNearestIndexOfColorRGB, e.GetIndexOfColorRGB, e.Transform,
                       e.TransformFastDithering, e.TransformBetterDithering, e.TransformBuffer,
                       e.CreatePicturePalette})
        EXPECT_TRUE(slot);
    EXPECT_EQ(pc.Count(), 256);
    EXPECT_TRUE(framework::pluginLoadReports().empty());
}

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
    EXPECT_EQ(pc.GetIndexOfColor(0x01FF0000), -1);
    EXPECT_EQ(pc.GetIndexOfColor(0x05FF0000), 9);
    EXPECT_EQ(pc.GetIndexOfColor(255, 0, 0), 3);
    EXPECT_EQ(pc.GetIndexOfColor(256, 0, 0), -1);
    EXPECT_EQ(pc.GetNearestIndexOfColor(256, 0, 0), 3);
    EXPECT_EQ(pc.GetNearestIndexOfColor(255, -4, 0), 3);
}

TEST_F(PaletteBindingTest, nearestSearchesTakeTheLowestIndexOnTies) {
    pc.setCount(3);
    pc.setCol(0, 0x00000010);
    pc.setCol(1, 0x00000030);
    pc.setCol(2, 0x00000030);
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
