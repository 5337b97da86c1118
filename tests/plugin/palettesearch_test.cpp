// The palette's access members and its exact and nearest colour searches.
#include "pluginharness.h"

namespace plugintest {
namespace {

// 256 distinct entries, each telling its own index.
std::vector<uint32_t> numberedEntries() {
    std::vector<uint32_t> entries(256);
    for (uint32_t i = 0; i < 256; ++i)
        entries[i] = 0x010203u * i;
    return entries;
}

TEST_F(PluginTest, ColWrapsItsIndexToTheLowEightBitsAndIgnoresCount) {
    Calculator calc = calculator();
    calc.setPalette(numberedEntries());
    // Count is zeroed to show that Col reads and writes entries whatever the number of entries in
    // use.
    calc.count() = 0;
    // 256 keeps only its low eight bits, 0, and -1 in two's complement keeps 0xFF, so these reach
    // entries 0 and 255.
    EXPECT_EQ(calc.col(256), calc.entry(0));
    EXPECT_EQ(calc.col(-1), calc.entry(255));
    EXPECT_EQ(calc.col(7), calc.entry(7));
    // 300 wraps the same way: 300 & 0xFF = 44.
    calc.setCol(300, 0xAB123456);
    EXPECT_EQ(calc.entry(44), 0xAB123456u) << "the setter keeps all 32 bits";
    EXPECT_EQ(calc.col(44), 0xAB123456u);
    // Writing through the setter does not raise Count.
    EXPECT_EQ(calc.count(), 0);
}

TEST_F(PluginTest, CountColorsCountsDistinctValuesAmongTheEntriesInUse) {
    struct Case {
        const char *name;
        std::vector<uint32_t> entries;
        int32_t count;
        int32_t expected;
    };
    const std::vector<uint32_t> distinct = numberedEntries();
    // Count is returned as it stands when it is below 2, and capped at the 256 entries when it is
    // above them.
    const std::vector<Case> cases = {
        {"all 256 equal", std::vector<uint32_t>(256, 0x123456), 256, 1},
        {"all 256 distinct", distinct, 256, 256},
        {"Count 1 compares nothing", distinct, 1, 1},
        {"Count 0", distinct, 0, 0},
        {"negative Count comes back", distinct, -3, -3},
        {"a repeat among three", {0x10, 0x20, 0x10}, 3, 2},
        {"repeats after Count do not count", {0x10, 0x20, 0x30, 0x10}, 3, 3},
        {"the top byte makes a value distinct", {0x00123456, 0x01123456}, 2, 2},
        {"Count above 256 counts the 256 entries", distinct, 1000, 256},
    };
    for (const Case &c : cases) {
        Calculator calc = calculator();
        calc.setPalette(c.entries);
        // Set after setPalette, which has already set Count to the number of entries given.
        calc.count() = c.count;
        EXPECT_EQ(calc.countColors(), c.expected) << c.name;
    }
}

TEST_F(PluginTest, GetIndexOfColorComparesAllBitsAndTheChannelFormIgnoresTheTopByte) {
    Calculator calc = calculator();
    // Entry 2 carries 0x7F in its top byte, and entry 3 repeats entry 1.
    calc.setPalette({0x00000000, 0x00FF0000, 0x7F00FF00, 0x00FF0000});
    EXPECT_EQ(calc.indexOfColor(0x00FF0000u), 1) << "the first match";
    EXPECT_EQ(calc.indexOfColor(0x01FF0000u), -1);
    // The channel form finds entry 1 although the packed form needs all 32 bits to match.
    EXPECT_EQ(calc.indexOfColor(255, 0, 0), 1);
    // Misses entry 2 only because of its 0x7F top byte.
    EXPECT_EQ(calc.indexOfColor(0x0000FF00u), -1);
    EXPECT_EQ(calc.indexOfColor(0, 255, 0), 2);
    // 256 is compared as it is, so no channel can match it.
    EXPECT_EQ(calc.indexOfColor(256, 0, 0), -1) << "channels are not clamped";
    EXPECT_EQ(calc.indexOfColor(-1, 0, 0), -1);
    // 256 becomes 255, which is an exact match for entry 1.
    EXPECT_EQ(calc.nearestIndexOfColor(256, 0, 0), 1) << "the nearest search clamps";
    // Only entry 0, black, is still in use.
    calc.count() = 1;
    EXPECT_EQ(calc.indexOfColor(0x00FF0000u), -1) << "entries at or past Count are not searched";
    EXPECT_EQ(calc.indexOfColor(255, 0, 0), -1);
}

TEST_F(PluginTest, EverySearchAnswersMinusOneWhenNoEntryIsInUse) {
    // Zero and negative Counts both mean an empty palette.
    for (int32_t count : {0, -1, -256}) {
        Calculator calc = calculator();
        calc.setPalette({0x000000});
        calc.count() = count;
        EXPECT_EQ(calc.indexOfColor(0x000000u), -1) << count;
        EXPECT_EQ(calc.indexOfColor(0, 0, 0), -1) << count;
        EXPECT_EQ(calc.nearestIndexOfColor(0x000000u), -1) << count;
        EXPECT_EQ(calc.nearestIndexOfColor(0, 0, 0), -1) << count;
    }
}

TEST_F(PluginTest, TheNearestSearchTakesTheLowestIndexOnTiesAndIgnoresTheTopByte) {
    Calculator calc = calculator();
    // Entries 1 and 2 both lie 10 away from (100, 100, 100) in one channel.
    calc.setPalette({0x000000, 0x6E6464, 0x645A64, 0xFF646464});
    // Entry 3 lies at distance 0 once its top byte is dropped.
    EXPECT_EQ(calc.nearestIndexOfColor(100, 100, 100), 3) << "the exact colour, whatever its top byte";
    // Entry 3 is now out of use, which leaves entries 1 (red 110) and 2 (green 90) tied at 10
    // away.
    calc.count() = 3;
    EXPECT_EQ(calc.nearestIndexOfColor(100, 100, 100), 1);
    EXPECT_EQ(calc.nearestIndexOfColor(0x646464u), 1);
    // Count becomes 2, and the two equal entries tie for every colour, so the search keeps index
    // 0.
    calc.setPalette({0x102030, 0x102030});
    EXPECT_EQ(calc.nearestIndexOfColor(0xFFFFFFu), 0);
}

TEST_F(PluginTest, TheColourFormOfTheNearestSearchSearchesTheColoursOwnChannels) {
    Calculator calc = calculator();
    calc.setPalette({0x00FF0000, 0x00000000});
    EXPECT_EQ(calc.nearestIndexOfColor(0x00FF0000u), 0) << "red is nearest to red, not to black";
    EXPECT_EQ(calc.nearestIndexOfColor(255, 0, 0), 0);
    // Without its top byte this is (0x0A, 0x0B, 0x0C), far nearer to black than to red.
    EXPECT_EQ(calc.nearestIndexOfColor(0xAB0A0B0Cu), 1) << "the colour's top byte is ignored";
}

TEST_F(PluginTest, BothFormsOfTheNearestSearchAgreeAndTheChannelFormClamps) {
    Calculator calc = calculator();
    std::vector<uint32_t> entries;
    for (uint32_t i = 0; i < 64; ++i)
        entries.push_back((i * 0x9E3779B9u) >> 8);
    calc.setPalette(entries);
    // The steps 51 and 17 both land on 0 and on 255 (51 * 5, 17 * 15), so the grid covers both
    // ends of every channel.
    for (int32_t r = 0; r < 256; r += 51)
        for (int32_t g = 0; g < 256; g += 51)
            for (int32_t b = 0; b < 256; b += 17)
                ASSERT_EQ(calc.nearestIndexOfColor(static_cast<uint32_t>(r << 16 | g << 8 | b)),
                          calc.nearestIndexOfColor(r, g, b))
                    << r << "," << g << "," << b;
    // -5 clamps to 0 and 300 clamps to 255.
    EXPECT_EQ(calc.nearestIndexOfColor(-5, 300, 128), calc.nearestIndexOfColor(0, 255, 128));
    EXPECT_EQ(calc.nearestIndexOfColor(INT32_MIN, INT32_MAX, -1), calc.nearestIndexOfColor(0, 255, 0));
}

TEST_F(PluginTest, CountAbove256NeverTakesTheSearchesPastTheLastEntry) {
    Calculator calc = calculator();
    std::vector<uint32_t> entries(256, 0x000000);
    calc.setPalette(entries);
    // Count is far past the table, so the scans must stop at the 256 entries.
    calc.count() = 1000;
    // The padding after the entry table (the runtime rounded 1028 bytes up to 1040) holds the
    // sought colour: a scan that ran on would find it as entry 256.
    for (int32_t i = 256; i < 259; ++i)
        calc.entry(i) = 0x00ABCDEF;
    EXPECT_EQ(calc.indexOfColor(0x00ABCDEFu), -1);
    EXPECT_EQ(calc.indexOfColor(0xAB, 0xCD, 0xEF), -1);
    // All 256 entries are black and tie, so the lowest index, 0, wins over the colour in the
    // padding.
    EXPECT_EQ(calc.nearestIndexOfColor(0x00ABCDEFu), 0);
    EXPECT_EQ(calc.nearestIndexOfColor(0xAB, 0xCD, 0xEF), 0);
}

}  // namespace
}  // namespace plugintest
