// The preview window's construction and the members it lists for introspection. Its canvas stays
// locked to the top-left corner, so the picture keeps its size whatever size the user gives the
// window.
#include "window2.h"

#include "stretchedpaint.h"

#include "framework/properties.h"

namespace kelvaro {

namespace {

using framework::MemberInfo;
using framework::Scope;

// The members listed for introspection. The entry for Canvas1_Paint carries "Graphics" in the
// field where the entry for Canvas1 leaves it empty, and Canvas1 carries "Canvas" in the last
// field; only _CreateControls0 gets an explicit scope and the "Hidden" mark.
const MemberInfo memberTable[] = {
    {"Layout", "", ""},
    {"CreateControls", "", ""},
    {"_CreateControls0", "", "", Scope::Public, "Hidden"},
    {"Canvas1", "", "Canvas"},
    {"Canvas1_Paint", "Graphics", ""},
};

// Registered under "Window2.Window2", the same name that registeredClassName returns and that
// implicit::Window2 looks up among the open windows.
const framework::ClassInfo window2ClassInfo{"Window2.Window2", memberTable, {}};

}  // namespace

const framework::ClassInfo &Window2::classInfo() { return window2ClassInfo; }

const std::string &Window2::settingsBlock() {
    // A function-local static, so it is built once, on the first call, and every later call
    // returns a reference to the same string.
    static const std::string block = framework::PropertyBlock()
                                         .int32("Placement", 0)
                                         .int32("Width", 560)
                                         .int32("Height", 447)
                                         .int32("MinWidth", 64)
                                         .int32("MinHeight", 64)
                                         .int32("MaxWidth", 32000)
                                         .int32("MaxHeight", 32000)
                                         .int32("Frame", 0)
                                         .boolean("Composite", false)
                                         .boolean("HasBackColor", false)
                                         .color("BackColor", 0xFFFFFF)
                                         .string("Title", "popup")
                                         .boolean("Visible", true)
                                         .boolean("FullScreen", false)
                                         .boolean("MenuBarVisible", true)
                                         .boolean("CloseButton", true)
                                         .boolean("Resizeable", true)
                                         .boolean("LiveResize", true)
                                         .boolean("MaximizeButton", false)
                                         .boolean("MinimizeButton", true)
                                         .int32("MacProcID", 0)
                                         .bytes();
    return block;
}

const std::string &Window2::canvasBlock() {
    // The canvas matches the window's 560 x 447 at (0, 0), so at the window's first size it fills
    // it. The Index is written as -2147483647 - 1 because 2147483648 does not fit an int; the sum
    // is the smallest 32-bit value.
    static const std::string block = framework::PropertyBlock()
                                         .string("InitialParent", "")
                                         .boolean("EraseBackground", true)
                                         .boolean("DoubleBuffer", false)
                                         .boolean("AcceptTabs", false)
                                         .boolean("AcceptFocus", false)
                                         .boolean("UseFocusRing", true)
                                         .boolean("Enabled", true)
                                         .boolean("AutoDeactivate", true)
                                         .string("HelpTag", "")
                                         .boolean("Visible", true)
                                         .boolean("TabStop", true)
                                         .int32("TabIndex", 0)
                                         .int32("TabPanelIndex", 0)
                                         .boolean("LockBottom", false)
                                         .boolean("LockRight", false)
                                         .boolean("LockTop", true)
                                         .boolean("LockLeft", true)
                                         .int32("Height", 447)
                                         .int32("Width", 560)
                                         .int32("Top", 0)
                                         .int32("Left", 0)
                                         .int32("Index", -2147483647 - 1)
                                         .string("Name", "Canvas1")
                                         .bytes();
    return block;
}

// Applies the window's Property block to the window itself; the canvas gets its own block in
// CreateControls0.
void Window2::Layout() { framework::SetProperties(*this, settingsBlock()); }

void Window2::CreateControls() { CreateControls0(); }

// canvas1_ is null until this runs, so canvas1() and Canvas1_Paint are usable only after
// CreateControls has been called.
void Window2::CreateControls0() {
    canvas1_ = New<framework::Canvas>();
    AddControl("Canvas1", canvas1_);
    framework::SetProperties(*canvas1_, canvasBlock());
    // The delegate binds this window, so each Paint event of the canvas reaches Canvas1_Paint with
    // the event's Graphics.
    framework::InstallInstanceEventHandler(
        *canvas1_, "Paint",
        framework::RuntimeCreateDelegate(this, &Window2::Canvas1_Paint,
                                         framework::signatures::Paint));
}

void Window2::Canvas1_Paint(framework::Graphics &g) {
    paintStretched(*canvas1_, g);
}

namespace implicit {

framework::Ref<kelvaro::Window2> Window2() {
    // An open preview window is reused rather than a second one opened; it is found by the
    // registered class name.
    if (auto open = framework::GetImplicitWindow("Window2.Window2"))
        return framework::dynamicCast<kelvaro::Window2>(open);
    // With none open, a new window is made, and Constructor runs on it before it is returned.
    auto window = framework::make<kelvaro::Window2>();
    window->Constructor();
    return window;
}

}  // namespace implicit

}  // namespace kelvaro
