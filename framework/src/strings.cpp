// Text helpers. Val reads numbers in the C locale: Qt sets the process locale from the user's
// environment, and the program's numbers always use a decimal point.
#include "framework/strings.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace framework {

std::vector<std::string> Split(std::string_view text, std::string_view delimiter) {
    if (delimiter.empty())
        return {std::string(text)};
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t found; (found = text.find(delimiter, start)) != std::string_view::npos;
         start = found + delimiter.size())
        parts.emplace_back(text.substr(start, found - start));
    parts.emplace_back(text.substr(start));
    return parts;
}

std::string CStr(int32_t n) { return std::to_string(n); }

double Val(std::string_view text) {
    // Made once and kept for the run; newlocale fails only without memory, and then the process
    // locale is the best there is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string terminated(text);
    return cLocale ? strtod_l(terminated.c_str(), nullptr, cLocale)
                   : std::strtod(terminated.c_str(), nullptr);
}

std::string Chr(int32_t codePoint) {
    const auto c = static_cast<uint32_t>(codePoint);
    if (codePoint < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {};
    std::string utf8;
    if (c < 0x80) {
        utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
        utf8 += static_cast<char>(0xC0 | c >> 6);
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        utf8 += static_cast<char>(0xE0 | c >> 12);
        utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | c >> 18);
        utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    return utf8;
}

int32_t RuntimeCvtReal64ToSInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace framework
