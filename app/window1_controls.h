// What the control tables offer beyond the window's construction.
#pragma once

#include "framework/controls.h"
#include "framework/object.h"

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

// The main window's controls by their class, made once when the controls are created, so a
// misspelt name or a wrong class is found when the program is built or the window is made.
struct Window1Controls {
    framework::Ref<framework::PushButton> PushButton1;
    framework::Ref<framework::StaticText> StaticText1;
    framework::Ref<framework::StaticText> StaticText2;
    framework::Ref<framework::Listbox> Listbox1;
    framework::Ref<framework::TextField> tpfad1;
    framework::Ref<framework::PushButton> PushButton5;
    framework::Ref<framework::StaticText> StaticText5;
    framework::Ref<framework::TextField> TextField1;
    framework::Ref<framework::TextField> TextField2;
    framework::Ref<framework::TextField> TextField3;
    framework::Ref<framework::StaticText> StaticText3;
    framework::Ref<framework::StaticText> StaticText4;
    framework::Ref<framework::TextField> TextField4;
    framework::Ref<framework::PushButton> PushButton6;
    framework::Ref<framework::Canvas> Canvas2;
    framework::Ref<framework::Canvas> Canvas1;
    framework::Ref<framework::Canvas> Canvas3;
    framework::Ref<framework::Canvas> Canvas4;
    framework::Ref<framework::PushButton> PushButton7;
    framework::Ref<framework::TextField> tpfad2;
    framework::Ref<framework::Canvas> Canvas5;
    framework::Ref<framework::StaticText> StaticText6;
    framework::Ref<framework::PushButton> PushButton8;
    framework::Ref<framework::TextArea> dropfeld;
    framework::Ref<framework::RadioButton> RadioButton1;
    framework::Ref<framework::RadioButton> RadioButton2;
    framework::Ref<framework::PushButton> PushButton9;
    framework::Ref<framework::ProgressWheel> ProgressWheel1;
};

}  // namespace kelvaro
