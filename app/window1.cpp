// The main window class: construction, settings, destruction, menu-item accessors and the
// member lists it offers for introspection.
#include "window1.h"

#include "menubar1.h"

#include "framework/properties.h"

namespace kelvaro {

namespace {

using framework::MemberInfo;
using framework::PropertyInfo;
using framework::Scope;

// The members offered for introspection, in the order the header declares them: name, parameter
// types, return type. Rows with a type but no parameters are the controls and menu items. Rows
// with an empty third column return nothing. Convert8bit and Write each appear twice, once per
// overload, told apart only by their parameter lists. The name _CreateControls0 is listed as it
// stands, public but marked Hidden.
const MemberInfo memberTable[] = {
    {"Layout", "", ""},
    {"CreateControls", "", ""},
    {"_CreateControls0", "", "", Scope::Public, "Hidden"},
    {"PushButton1", "", "PushButton"},
    {"StaticText1", "", "StaticText"},
    {"StaticText2", "", "StaticText"},
    {"Listbox1", "", "Listbox"},
    {"tpfad1", "", "TextField"},
    {"PushButton5", "", "PushButton"},
    {"StaticText5", "", "StaticText"},
    {"TextField1", "", "TextField"},
    {"TextField2", "", "TextField"},
    {"TextField3", "", "TextField"},
    {"StaticText3", "", "StaticText"},
    {"StaticText4", "", "StaticText"},
    {"TextField4", "", "TextField"},
    {"PushButton6", "", "PushButton"},
    {"Canvas2", "", "Canvas"},
    {"Canvas1", "", "Canvas"},
    {"Canvas3", "", "Canvas"},
    {"Canvas4", "", "Canvas"},
    {"PushButton7", "", "PushButton"},
    {"tpfad2", "", "TextField"},
    {"Canvas5", "", "Canvas"},
    {"StaticText6", "", "StaticText"},
    {"PushButton8", "", "PushButton"},
    {"dropfeld", "", "TextArea"},
    {"RadioButton1", "", "RadioButton"},
    {"RadioButton2", "", "RadioButton"},
    {"PushButton9", "", "PushButton"},
    {"ProgressWheel1", "", "ProgressWheel"},
    {"PushButton1_Action", "", ""},
    {"tpfad1_DropObject", "DragItem, Int32", ""},
    {"tpfad1_Open", "", ""},
    {"PushButton5_Action", "", ""},
    {"PushButton5_Open", "", ""},
    {"PushButton5_DropObject", "DragItem, Int32", ""},
    {"PushButton6_Action", "", ""},
    {"Canvas2_Paint", "Graphics", ""},
    {"Canvas1_Paint", "Graphics", ""},
    {"Canvas3_Paint", "Graphics", ""},
    {"Canvas4_Paint", "Graphics", ""},
    {"PushButton7_Action", "", ""},
    {"PushButton7_Open", "", ""},
    {"PushButton7_DropObject", "DragItem, Int32", ""},
    {"tpfad2_DropObject", "DragItem, Int32", ""},
    {"tpfad2_Open", "", ""},
    {"Canvas5_Paint", "Graphics", ""},
    {"Canvas5_MouseDown", "Int32, Int32", "Boolean"},
    {"StaticText6_MouseUp", "Int32, Int32", ""},
    {"StaticText6_MouseDown", "Int32, Int32", "Boolean"},
    {"PushButton8_Action", "", ""},
    {"dropfeld_DropObject", "DragItem, Int32", ""},
    {"dropfeld_Open", "", ""},
    {"RadioButton1_Action", "", ""},
    {"RadioButton2_Action", "", ""},
    {"PushButton9_Action", "", ""},
    {"EditMenu", "", "MenuItem"},
    {"EditSelectAll", "", "MenuItem"},
    {"EditClear", "", "MenuItem"},
    {"EditPaste", "", "MenuItem"},
    {"EditCopy", "", "MenuItem"},
    {"EditCut", "", "MenuItem"},
    {"UntitledMenu0", "", "MenuItem"},
    {"EditUndo", "", "MenuItem"},
    {"FileMenu", "", "MenuItem"},
    {"FileQuit", "", "QuitMenuItem"},
    {"UntitledMenu1", "", "MenuItem"},
    {"CmdComplete", "", ""},
    {"CmdTick", "Int32", ""},
    {"CmdDataAvailable", "", ""},
    {"Convert8bit", "Picture", ""},
    {"Convert8bit", "", ""},
    {"Write", "GIFZQM, Int32", ""},
    {"Write", "", ""},
    {"scalepicture", "Picture, Int32, Int32", "Picture"},
    {"hcrop", "Picture, Int32, Int32", "Picture"},
    {"Runexif", "", ""},
    {"process", "", ""},
    {"process2", "", ""},
    {"Runexif2", "", ""},
};

// The window's state fields with their type names, in the header's declaration order. data and
// palettes carry Scope::Protected, matching the header's protected sections. The private members
// (ui_, thumbnails_, the list-run counters) are not listed.
const PropertyInfo propertyTable[] = {
    {"pMyCmd", "MyCmd"},
    {"bildpfad1", "String"},
    {"data", "MemoryBlock()", Scope::Protected},
    {"images", "Picture()"},
    {"palettes", "GifPaletteZQM()", Scope::Protected},
    {"aniflag", "Int32"},
    {"bildpfad2", "String"},
    {"pMyCmd2", "MyCmd"},
    {"pMyCmd3", "MyCmd"},
    {"pMyCmd4", "MyCmd"},
    {"Rprogress", "Int32"},
    {"Pprogress", "Int32"},
};

// Ties the tables to "Window1.Window1", the same name that registeredClassName returns and that
// implicit::Window1 looks up among the open windows.
const framework::ClassInfo window1ClassInfo{"Window1.Window1", memberTable, propertyTable};

// Builds the window's settings: 903 x 688, not resizable, a minimize button but no maximize
// button, menu bar shown, titled "Kelvaro".
std::string makeSettingsBlock() {
    return framework::PropertyBlock()
        .int32("Placement", 0)
        .int32("Width", 903)
        .int32("Height", 688)
        .int32("MinWidth", 64)
        .int32("MinHeight", 64)
        .int32("MaxWidth", 32000)
        .int32("MaxHeight", 32000)
        .int32("Frame", 0)
        .boolean("Composite", true)
        .boolean("HasBackColor", false)
        .color("BackColor", 0xFFFFFF)
        .string("Title", "Kelvaro")
        .boolean("Visible", true)
        .boolean("FullScreen", false)
        .boolean("MenuBarVisible", true)
        .boolean("CloseButton", true)
        .boolean("Resizeable", false)
        .boolean("LiveResize", false)
        .boolean("MaximizeButton", false)
        .boolean("MinimizeButton", true)
        .int32("MacProcID", 0)
        .bytes();
}

}  // namespace

const framework::ClassInfo &Window1::classInfo() { return window1ClassInfo; }

const std::string &Window1::settingsBlock() {
    // A function-local static, so the block is built on the first call only; every later call
    // returns the same string.
    static const std::string block = makeSettingsBlock();
    return block;
}

// The runners hold the window through their owner link, so the window lets go of them first.
Window1::~Window1() {
    // The fields are cleared in the header's declaration order. The int32 fields need nothing, and
    // the private members are left to their own destructors.
    pMyCmd.reset();
    bildpfad1.clear();
    data.clear();
    images.clear();
    palettes.clear();
    bildpfad2.clear();
    pMyCmd2.reset();
    pMyCmd3.reset();
    pMyCmd4.reset();
}

// Installs the program's shared menu bar, then applies every window setting from the block in one
// call.
void Window1::Layout() {
    setMenuBar(implicit::MenuBar1());
    framework::SetProperties(*this, settingsBlock());
}

// Forwards to the virtual CreateControls0, so a class derived from this one can replace control
// creation through the method table.
void Window1::CreateControls() { CreateControls0(); }

framework::Ref<framework::MenuItem> Window1::menuItem(std::string_view name) const {
    // Nil when the window has no menu bar; otherwise whatever findItem answers for that name.
    return MenuBar() ? MenuBar()->findItem(name) : nullptr;
}

// Each accessor looks its item up by name on every call, keeping no reference. A menu bar that is
// later replaced is therefore followed.
framework::Ref<framework::MenuItem> Window1::EditMenu() { return menuItem("EditMenu"); }
framework::Ref<framework::MenuItem> Window1::EditSelectAll() { return menuItem("EditSelectAll"); }
framework::Ref<framework::MenuItem> Window1::EditClear() { return menuItem("EditClear"); }
framework::Ref<framework::MenuItem> Window1::EditPaste() { return menuItem("EditPaste"); }
framework::Ref<framework::MenuItem> Window1::EditCopy() { return menuItem("EditCopy"); }
framework::Ref<framework::MenuItem> Window1::EditCut() { return menuItem("EditCut"); }
framework::Ref<framework::MenuItem> Window1::UntitledMenu0() { return menuItem("UntitledMenu0"); }
framework::Ref<framework::MenuItem> Window1::EditUndo() { return menuItem("EditUndo"); }
framework::Ref<framework::MenuItem> Window1::FileMenu() { return menuItem("FileMenu"); }
framework::Ref<framework::QuitMenuItem> Window1::FileQuit() {
    // Nil when no item of that name exists; the cast gives the item its quit-item type.
    return framework::dynamicCast<framework::QuitMenuItem>(menuItem("FileQuit"));
}
framework::Ref<framework::MenuItem> Window1::UntitledMenu1() { return menuItem("UntitledMenu1"); }

namespace implicit {

framework::Ref<kelvaro::Window1> Window1() {
    // While the window is open, each call returns that same window. Start-up's MakeDefaultView and
    // any later callers therefore share one main window.
    if (auto open = framework::GetImplicitWindow("Window1.Window1"))
        return framework::dynamicCast<kelvaro::Window1>(open);
    auto window = framework::make<kelvaro::Window1>();
    // The new window is handed out only after Constructor has run on it.
    window->Constructor();
    return window;
}

}  // namespace implicit

}  // namespace kelvaro
