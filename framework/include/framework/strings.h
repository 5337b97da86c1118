// Text helpers of the runtime. Text is UTF-8 in std::string; comparisons are byte-exact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

// Cuts text at every occurrence of delimiter into a zero-based array; a trailing delimiter adds
// an empty last element, an empty text gives one empty element. An empty delimiter gives the whole
// text as one element.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter);
// Decimal text of n.
std::string CStr(int32_t n);
// The number at the start of text (leading blanks skipped), 0 when there is none; read as C's
// strtod reads it in the C locale, so the decimal mark is always a point.
double Val(std::string_view text);
// The character of a code point, UTF-8 encoded; "" for a negative value, a surrogate or a value
// past U+10FFFF.
std::string Chr(int32_t codePoint);
// A double as a 32-bit integer: the fraction truncated toward zero, saturating at the Int32
// limits; NaN gives 0.
int32_t RuntimeCvtReal64ToSInt32(double value);

}  // namespace framework
