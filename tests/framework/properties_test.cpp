// Property blocks: the byte format both ways, case-blind keys, and loud failures.
#include "framework/object.h"
#include "framework/properties.h"

#include <gtest/gtest.h>

namespace framework {
namespace {

// Sample declares six properties with their defaults and logs each change under its declared
// spelling. The log in the second test records "MacProcId" even though the block wrote
// "MacProcID".
class Sample : public PropertyHolder {
public:
    Sample() {
        declareProperty("Visible", false);
        declareProperty("Width", int32_t(0));
        declareProperty("BackColor", Color(0));
        declareProperty("Title", std::string());
        // A default of 7 means that reading 0 back proves the block's entry was applied.
        declareProperty("MacProcId", int32_t(7));
        // This float property has no encoding in a block; the malformed cases use it.
        declareProperty("TextSize", 0.0f);
    }
    std::vector<std::string> changes;

protected:
    // SetProperties calls this once per entry, in block order, which the second test checks.
    void propertyChanged(const std::string &name) override { changes.push_back(name); }
};

TEST(PropertyBlock, encodesEachTypeAsItsBytes) {
    const std::string block = PropertyBlock()
                                  .boolean("Visible", true)
                                  .int32("Width", -2)
                                  .color("BackColor", 0x123456)
                                  .string("Title", "Kelvaro")
                                  .bytes();
    // Each entry is the name, a space, then the value. Boolean takes one byte. Int32 takes four
    // big-endian bytes, so -2 is FF FF FF FE. Color takes three bytes. String takes a four-byte
    // big-endian length and then its bytes, so "Title " plus 4 plus 7 gives 17.
    const std::string expected = std::string("Visible \x01", 9) +
                                 std::string("Width \xFF\xFF\xFF\xFE", 10) +
                                 std::string("BackColor \x12\x34\x56", 13) +
                                 std::string("Title \x00\x00\x00\x07Kelvaro", 17);
    EXPECT_EQ(block, expected);
}

TEST(SetProperties, appliesEveryEntryInOrderAndReadsBackByName) {
    Sample s;
    // "MacProcID" differs in case from the declared "MacProcId" and still matches, because keys
    // ignore case.
    SetProperties(s, PropertyBlock()
                         .string("Title", "popup")
                         .int32("Width", 903)
                         .color("BackColor", 0xFFFFFF)
                         .boolean("Visible", true)
                         .int32("MacProcID", 0)
                         .bytes());
    EXPECT_EQ(s.stringProperty("Title"), "popup");
    // The lowercase "width" reads back the same property.
    EXPECT_EQ(s.int32Property("width"), 903);
    EXPECT_EQ(s.colorProperty("BackColor"), 0xFFFFFFu);
    EXPECT_TRUE(s.booleanProperty("Visible"));
    EXPECT_EQ(s.int32Property("MacProcId"), 0);
    EXPECT_EQ(s.changes, (std::vector<std::string>{"Title", "Width", "BackColor", "Visible",
                                                   "MacProcId"}));
    // Visible was declared first but set fourth, so names keep declaration order, not block order.
    EXPECT_EQ(s.propertyNames().front(), "Visible");
}

TEST(SetProperties, emptyStringAndEmptyBlockAreFine) {
    Sample s;
    // A block with no bytes applies nothing and does not throw; a zero-length String value is also
    // valid.
    SetProperties(s, "");
    SetProperties(s, PropertyBlock().string("Title", "").bytes());
    EXPECT_EQ(s.stringProperty("Title"), "");
}

struct BadBlock {
    const char *what;
    std::string bytes;
};

class MalformedBlock : public ::testing::TestWithParam<BadBlock> {};

TEST_P(MalformedBlock, failsLoudlyInsteadOfSkipping) {
    Sample s;
    EXPECT_THROW(SetProperties(s, GetParam().bytes), ProgrammingError) << GetParam().what;
}

// Every case must throw. The cases are an undeclared key, a name with no space, an empty name, a
// value shorter than its type, a length of 9 with 7 bytes following, a Boolean of 2, and a
// declared float with no block encoding.
INSTANTIATE_TEST_SUITE_P(
    Blocks, MalformedBlock,
    ::testing::Values(BadBlock{"unknown key", PropertyBlock().int32("Height", 1).bytes()},
                      BadBlock{"no space after the name", "Width"},
                      BadBlock{"entry without a name", std::string(" \x01", 2)},
                      BadBlock{"Int32 cut short", std::string("Width \x00\x00", 8)},
                      BadBlock{"Color cut short", std::string("BackColor \x00", 11)},
                      BadBlock{"String longer than the block",
                               std::string("Title \x00\x00\x00\x09Kelvaro", 17)},
                      BadBlock{"Boolean other than 0 or 1", std::string("Visible \x02", 9)},
                      BadBlock{"a type no block can carry", std::string("TextSize \0\0\0\0", 13)}),
    [](const auto &info) {
        std::string name;
        // Non-alphanumeric bytes become underscores, so "Int32 cut short" yields
        // "Int32_cut_short". The cast avoids passing a negative char to isalnum.
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(PropertyHolder, refusesValuesOfAnotherTypeAndUnknownNames) {
    Sample s;
    // Width holds an Int32, so a bool is refused. Height is undeclared, so setting and reading it
    // throw, while hasProperty answers false instead of throwing.
    EXPECT_THROW(s.setProperty("Width", true), ProgrammingError);
    EXPECT_THROW(s.setProperty("Height", int32_t(1)), ProgrammingError);
    EXPECT_THROW(s.property("Height"), ProgrammingError);
    EXPECT_FALSE(s.hasProperty("Height"));
}

}  // namespace
}  // namespace framework
