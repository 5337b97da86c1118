// The runtime's text helpers, each checked against a table of cases.
#include "framework/strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace framework;

namespace {

struct SplitCase {
    std::string_view text, delimiter;
    std::vector<std::string> parts;
};

// Each case cuts the text at every exact match of the delimiter, scanning left to right without
// overlap: in "a--b---c" the first two of the three dashes match, which leaves "-c". Matching is
// case-sensitive, so ".MPO" stays whole. A delimiter at either end gives an empty part, empty text
// gives one empty part, and an empty delimiter leaves the text whole.
TEST(Split, CutsAtEveryExactOccurrence) {
    const SplitCase cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,b,", ",", {"a", "b", ""}},
        {",a", ",", {"", "a"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {""}},
        {"abc", ",", {"abc"}},
        {"x.MPO.mpo", ".mpo", {"x.MPO", ""}},
        {"a--b---c", "--", {"a", "b", "-c"}},
        {"abc", "", {"abc"}},
        {"a b", " ", {"a", "b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Split(c.text, c.delimiter), c.parts)
            << "Split(\"" << c.text << "\", \"" << c.delimiter << "\")";
}

TEST(CStr, WritesDecimal) {
    // The lowest int32 is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in int32. It is the one value whose negation does not fit either.
    const std::pair<int32_t, std::string_view> cases[] = {
        {0, "0"},
        {42, "42"},
        {-7, "-7"},
        {2147483647, "2147483647"},
        {-2147483647 - 1, "-2147483648"},
    };
    for (const auto &[n, text] : cases)
        EXPECT_EQ(CStr(n), text);
}

TEST(Val, ReadsTheLeadingNumber) {
    // Leading spaces and tabs are skipped and one optional sign is read. Reading stops at the
    // first character that cannot continue the number, so "1,5" gives 1. Text with no number at
    // its start, "--5" included, gives 0.
    const std::pair<std::string_view, double> cases[] = {
        {"42", 42.0},
        {"  3.5", 3.5},
        {"\t-2", -2.0},
        {"+7", 7.0},
        {"1e3", 1000.0},
        {"2.5E-1x", 0.25},
        {"12abc", 12.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1,5", 1.0},
        {"abc", 0.0},
        {"", 0.0},
        {"-", 0.0},
        {"--5", 0.0},
        {"  ", 0.0},
    };
    for (const auto &[text, value] : cases)
        EXPECT_DOUBLE_EQ(Val(text), value) << "Val(\"" << text << "\")";
}

TEST(Val, OverflowGivesInfinity) {
    EXPECT_EQ(Val("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Val("-1e999"), -std::numeric_limits<double>::infinity());
}

TEST(Chr, EncodesUtf8) {
    // Cases sit on both sides of 0x800, where the encoding grows from two bytes to three, and at
    // 0xFFFF and 0x10FFFF. Surrogates, values above 0x10FFFF and negatives give empty text. Code
    // point 0 gives one NUL byte, so its expected value needs an explicit length.
    const std::pair<int32_t, std::string_view> cases[] = {
        {65, "A"},
        {0, std::string_view("\0", 1)},
        {10, "\n"},
        {0xE4, "\xC3\xA4"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, ""},
        {0xDFFF, ""},
        {0x110000, ""},
        {-1, ""},
    };
    for (const auto &[codePoint, utf8] : cases)
        EXPECT_EQ(Chr(codePoint), utf8) << "Chr(" << codePoint << ")";
}

TEST(RuntimeCvtReal64ToSInt32, TruncatesTowardZeroAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions truncate toward zero, so -0.5 gives 0. Values past either end of int32, infinities
    // included, clamp to that end, and NaN gives 0.
    const std::pair<double, int32_t> cases[] = {
        {0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {-0.5, 0},
        {2147483646.9, 2147483646},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {3e9, 2147483647},
        {inf, 2147483647},
        {-2147483648.0, -2147483647 - 1},
        {-2147483648.9, -2147483647 - 1},
        {-3e9, -2147483647 - 1},
        {-inf, -2147483647 - 1},
        {std::nan(""), 0},
    };
    for (const auto &[value, result] : cases)
        EXPECT_EQ(RuntimeCvtReal64ToSInt32(value), result) << "value " << value;
}

}  // namespace
