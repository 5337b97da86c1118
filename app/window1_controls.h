// What the control tables offer beyond the window's construction.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// The exiftool home page: the link label's text and what a click on it opens.
inline constexpr std::string_view ExiftoolHomePage = "https://exiftool.org/";

// The Property block of a main-window control, by name.
std::string controlBlock(std::string_view controlName);
// The control names in creation order.
std::vector<std::string> controlNames();

}  // namespace kelvaro
