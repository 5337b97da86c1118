// The main window's 28 controls as data: one row per control in creation order, the Property
// block each class takes (its properties once each, in the class's fixed order), and the event
// bindings in binding order.
#include "window1.h"
#include "window1_controls.h"

#include "samples.h"

#include "framework/strings.h"

#include <functional>
#include <span>

namespace kelvaro {

using framework::PropertyBlock;
using framework::Ref;

namespace {

// Written as -2147483647 - 1 because 2147483648 does not fit an int32 literal. This is the
// smallest int32, which every control's block carries as its Index.
constexpr int32_t NoControlArray = -2147483647 - 1;
constexpr framework::Color Black = 0x000000;
constexpr framework::Color White = 0xFFFFFF;

// The text of the help label: 27 lines joined by carriage returns.
const char *const helpLines[] = {
    "Kelvaro processes mpo files taken by a fujifilm finePix real 3d w3 to a single jpg file. ",
    "you can easily make paper prints for your favorite 3d viewer system",
    "process for:",
    "",
    "a) photoscope viewer ",
    "",
    "1 \"select mpo1\" and \"select mpo2\" ",
    "2 \"run exiftool\" to extract the jpg images from the mpo files.",
    "3 \"process files\" creates a printable jpg with 2 stereo rows, one row rotated by 180 degrees",
    "",
    "b) loreo Deluxe 3D Viewer by  loreo.com",
    "",
    "1 hit the loreo checkbox",
    "2 \"select mpo1\"",
    "3 \"run exiftool\" to extract the jpgs",
    "4 \"process files\" creates the printable jpg ",
    "",
    "c) \"process list\" does the same procedure for a large number of files. ",
    "drag files to the input text field upper right and hit the \"process list\" button. ",
    "",
    "online photoservice:",
    "photoscope viewer: 10x15 (12.5 cm)",
    "loreo.com: take 11x17 (14,7 cm)",
    "",
    "processed files are saved into the same folders as the source mpos",
    "",
    "exiftool by Phil Harvey must be downloaded and installed first.",
};

// Per-control values that differ from their class's usual ones. A row names the fields it sets,
// so that two rows of one class that differ in a field show it side by side.
struct ControlRow {
    // Matched by rowOf, by the binding table's control names and by typedControls, so each row
    // needs its own name. With a duplicate, rowOf and controlBlock would give the first row's
    // block for both.
    const char *name;
    // Picks the ControlClass that makes the control and writes its block; a name missing from
    // controlClasses throws.
    const char *className;
    // Pixels in the window's coordinates; tabIndex is written as the block's TabIndex. Rows with
    // top 710 or more lie below the window's 688-pixel height.
    int32_t left, top, width, height, tabIndex;
    std::string text = "";  // Caption or Text
    bool value = false;  // RadioButton Value
    // Read only by the PushButton and Canvas blocks, for both LockLeft and LockTop; the Listbox
    // block writes false and the other classes write true, whatever the row says.
    bool lockLeftTop = true;
    bool bottomLocked = false;  // StaticText: LockTop False, LockBottom True
    // Multiline and bold are read only by the StaticText block, and doubleBuffer only by the
    // Canvas block.
    bool multiline = false;
    bool bold = false;
    bool doubleBuffer = false;
    // Only the PushButton block writes it.
    std::string helpTag = "";
    float textSize = 0;  // 0: the class's usual size
    // Called once, when the control is created, and set before the block is applied. Only Canvas
    // rows may set it, since the control is cast to Canvas for it.
    framework::Ref<framework::Picture> (*backdrop)() = nullptr;  // Canvas
};

// Puts a carriage return before every line but the first, which is found by comparing pointers
// with helpLines[0]. The 27 lines therefore give 26 separators, and each empty line becomes a
// blank line.
std::string helpText() {
    std::string text;
    for (const char *line : helpLines) {
        if (line != helpLines[0])
            text += framework::Chr(13);
        text += line;
    }
    return text;
}

const std::vector<ControlRow> &controlTable() {
    // The 28 rows, in creation order: CreateControls0 walks them in this order, and controlNames
    // reports it. Built once on the first call, which is also when helpText runs.
    static const std::vector<ControlRow> rows = {
        {.name = "PushButton1", .className = "PushButton",
         .left = 20, .top = 230, .width = 97, .height = 22, .tabIndex = 0, .text = "run exiftool",
         .lockLeftTop = false, .helpTag = "HELP me...." + framework::Chr(13)},
        {.name = "StaticText1", .className = "StaticText",
         .left = 334, .top = 710, .width = 245, .height = 16, .tabIndex = 1, .bottomLocked = true},
        {.name = "StaticText2", .className = "StaticText",
         .left = 334, .top = 799, .width = 245, .height = 16, .tabIndex = 2, .bottomLocked = true},
        {.name = "Listbox1", .className = "Listbox",
         .left = 688, .top = 907, .width = 305, .height = 20, .tabIndex = 3, .lockLeftTop = false},
        {.name = "tpfad1", .className = "TextField",
         .left = 132, .top = 56, .width = 245, .height = 22, .tabIndex = 4},
        {.name = "PushButton5", .className = "PushButton",
         .left = 20, .top = 56, .width = 97, .height = 20, .tabIndex = 5, .text = "select mpo 1"},
        {.name = "StaticText5", .className = "StaticText",
         .left = 624, .top = 56, .width = 259, .height = 466, .tabIndex = 18, .text = helpText(),
         .multiline = true, .textSize = 11.0f},
        {.name = "TextField1", .className = "TextField",
         .left = 522, .top = 1013, .width = 42, .height = 22, .tabIndex = 11, .text = "2592"},
        {.name = "TextField2", .className = "TextField",
         .left = 569, .top = 1013, .width = 43, .height = 22, .tabIndex = 12, .text = "1944"},
        {.name = "TextField3", .className = "TextField",
         .left = 647, .top = 1013, .width = 80, .height = 22, .tabIndex = 15, .text = "0"},
        {.name = "StaticText3", .className = "StaticText",
         .left = 522, .top = 991, .width = 100, .height = 20, .tabIndex = 16,
         .text = "width / height"},
        {.name = "StaticText4", .className = "StaticText",
         .left = 647, .top = 991, .width = 100, .height = 20, .tabIndex = 17,
         .text = "offset h / v"},
        {.name = "TextField4", .className = "TextField",
         .left = 647, .top = 1044, .width = 80, .height = 22, .tabIndex = 19, .text = "0"},
        {.name = "PushButton6", .className = "PushButton",
         .left = 20, .top = 262, .width = 97, .height = 20, .tabIndex = 21, .text = "process jpg"},
        {.name = "Canvas2", .className = "Canvas",
         .left = 501, .top = 56, .width = 100, .height = 75, .tabIndex = 23, .lockLeftTop = false},
        {.name = "Canvas1", .className = "Canvas",
         .left = 389, .top = 56, .width = 100, .height = 75, .tabIndex = 24, .lockLeftTop = true},
        {.name = "Canvas3", .className = "Canvas",
         .left = 389, .top = 143, .width = 100, .height = 75, .tabIndex = 25, .lockLeftTop = true},
        {.name = "Canvas4", .className = "Canvas",
         .left = 501, .top = 143, .width = 100, .height = 75, .tabIndex = 26, .lockLeftTop = false},
        {.name = "PushButton7", .className = "PushButton",
         .left = 20, .top = 143, .width = 97, .height = 20, .tabIndex = 27, .text = "select mpo 2"},
        {.name = "tpfad2", .className = "TextField",
         .left = 132, .top = 143, .width = 245, .height = 22, .tabIndex = 28},
        {.name = "Canvas5", .className = "Canvas",
         .left = 132, .top = 262, .width = 320, .height = 260, .tabIndex = 29, .lockLeftTop = false,
         .doubleBuffer = true, .backdrop = dummy_E},
        {.name = "StaticText6", .className = "StaticText",
         .left = 624, .top = 531, .width = 251, .height = 20, .tabIndex = 30,
         .text = std::string(ExiftoolHomePage), .bold = true, .textSize = 11.0f},
        {.name = "PushButton8", .className = "PushButton",
         .left = 20, .top = 564, .width = 89, .height = 20, .tabIndex = 32,
         .text = "exiftool list"},
        {.name = "dropfeld", .className = "TextArea",
         .left = 132, .top = 563, .width = 751, .height = 105, .tabIndex = 35},
        {.name = "RadioButton1", .className = "RadioButton",
         .left = 20, .top = 14, .width = 62, .height = 20, .tabIndex = 39, .text = "loreo",
         .value = false},
        {.name = "RadioButton2", .className = "RadioButton",
         .left = 121, .top = 14, .width = 100, .height = 20, .tabIndex = 40, .text = "photoscope",
         .value = true},
        {.name = "PushButton9", .className = "PushButton",
         .left = 20, .top = 596, .width = 89, .height = 20, .tabIndex = 41, .text = "process list"},
        {.name = "ProgressWheel1", .className = "ProgressWheel",
         .left = 132, .top = 234, .width = 16, .height = 16, .tabIndex = 42},
    };
    return rows;
}

// The entries every class's block begins with.
void placeAndSize(PropertyBlock &b, const ControlRow &r) {
    // Every block writer calls this first and locksAndTabs second, so every block starts with the
    // same twelve entries.
    b.string("Name", r.name)
        .int32("Index", NoControlArray)
        .int32("Left", r.left)
        .int32("Top", r.top)
        .int32("Width", r.width)
        .int32("Height", r.height);
}

// The anchors and the keyboard order, which every class's block holds next.
void locksAndTabs(PropertyBlock &b, const ControlRow &r, bool left, bool top, bool bottom = false) {
    // LockRight is always false and TabPanelIndex always 0. Only the StaticText block passes a
    // bottom value.
    b.boolean("LockLeft", left)
        .boolean("LockTop", top)
        .boolean("LockRight", false)
        .boolean("LockBottom", bottom)
        .int32("TabPanelIndex", 0)
        .int32("TabIndex", r.tabIndex);
}

// The font is always System, without italics or underline; only the StaticText block passes bold.
void fontStyle(PropertyBlock &b, bool bold = false) {
    b.string("TextFont", "System").boolean("Bold", bold).boolean("Italic", false).boolean(
        "Underline", false);
}

// Appended by the StaticText, Listbox, TextField and TextArea blocks only.
void dataBinding(PropertyBlock &b) { b.string("DataSource", "").string("DataField", ""); }

void pushButtonBlock(PropertyBlock &b, const ControlRow &r) {
    placeAndSize(b, r);
    // One flag sets both anchors. PushButton1, with lockLeftTop false, is anchored neither left
    // nor top, while PushButton5 is anchored both ways.
    locksAndTabs(b, r, r.lockLeftTop, r.lockLeftTop);
    b.boolean("TabStop", true)
        .string("Caption", r.text)
        .boolean("Default", false)
        .boolean("Cancel", false)
        .boolean("Enabled", true)
        .boolean("Visible", true)
        .string("HelpTag", r.helpTag)
        .boolean("AutoDeactivate", true)
        .int32("ButtonStyle", 0);
    fontStyle(b);
    b.string("InitialParent", "");
}

// LockLeft is always true. bottomLocked moves the vertical anchor: for StaticText1 and StaticText2
// that gives LockTop false and LockBottom true, and for the other labels the reverse.
void staticTextBlock(PropertyBlock &b, const ControlRow &r) {
    placeAndSize(b, r);
    locksAndTabs(b, r, true, !r.bottomLocked, r.bottomLocked);
    b.string("Text", r.text)
        .int32("TextAlign", 0)
        .color("TextColor", Black)
        .boolean("Multiline", r.multiline)
        .boolean("Enabled", true)
        .boolean("Visible", true)
        .boolean("Selectable", false)
        .boolean("Transparent", false)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true);
    fontStyle(b, r.bold);
    dataBinding(b);
    b.string("InitialParent", "");
}

void listboxBlock(PropertyBlock &b, const ControlRow &r) {
    placeAndSize(b, r);
    // Fixed to false and false, so the row's lockLeftTop, also false for Listbox1, is not what
    // decides it here.
    locksAndTabs(b, r, false, false);
    b.boolean("TabStop", true)
        .boolean("Visible", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true)
        .boolean("Enabled", true)
        .boolean("Border", true)
        .int32("ColumnCount", 1)
        .string("ColumnWidths", "")
        .boolean("HasHeading", false)
        .boolean("UseFocusRing", true)
        .string("InitialValue", "")
        .int32("HeadingIndex", -1)
        .boolean("ScrollbarHorizontal", false)
        .boolean("ScrollBarVertical", true)
        .int32("GridLinesHorizontal", 0)
        .int32("GridLinesVertical", 0)
        .int32("DefaultRowHeight", -1)
        .int32("_ScrollWidth", -1);
    // Unlike the other blocks, the font entries sit between the scrolling entries and the drag and
    // selection entries.
    fontStyle(b);
    b.boolean("Hierarchical", false)
        .boolean("EnableDrag", false)
        .boolean("EnableDragReorder", false)
        .boolean("RequiresSelection", false)
        .int32("SelectionType", 0)
        .boolean("ColumnsResizable", false)
        .boolean("AutoHideScrollbars", true);
    dataBinding(b);
    b.string("InitialParent", "");
}

void textFieldBlock(PropertyBlock &b, const ControlRow &r) {
    placeAndSize(b, r);
    locksAndTabs(b, r, true, true);
    b.boolean("TabStop", true)
        .boolean("Border", true)
        .boolean("Password", false)
        .boolean("UseFocusRing", true)
        .color("TextColor", Black)
        .color("BackColor", White)
        .boolean("Enabled", true)
        .string("Format", "")
        .boolean("Visible", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true);
    fontStyle(b);
    // The row's text becomes both CueText and Text. TextField1 starts with "2592" in both; tpfad1,
    // with no text, starts empty in both. The TextField and TextArea blocks end with the data
    // binding and write no InitialParent.
    b.string("CueText", r.text)
        .string("Text", r.text)
        .string("Mask", "")
        .boolean("ReadOnly", false)
        .int32("LimitText", 0)
        .boolean("AcceptTabs", false)
        .int32("Alignment", 0);
    dataBinding(b);
}

void canvasBlock(PropertyBlock &b, const ControlRow &r) {
    placeAndSize(b, r);
    // Canvas1 and Canvas3 are anchored left and top; Canvas2, Canvas4 and Canvas5 are not. Canvas
    // blocks carry no font, text or data binding.
    locksAndTabs(b, r, r.lockLeftTop, r.lockLeftTop);
    b.boolean("TabStop", true)
        .boolean("Visible", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true)
        .boolean("Enabled", true)
        .boolean("UseFocusRing", true)
        .boolean("AcceptFocus", false)
        .boolean("AcceptTabs", false)
        .boolean("DoubleBuffer", r.doubleBuffer)
        .boolean("EraseBackground", true)
        .string("InitialParent", "");
}

void textAreaBlock(PropertyBlock &b, const ControlRow &r) {
    placeAndSize(b, r);
    locksAndTabs(b, r, true, true);
    // Multiline, Styled and a vertical scrollbar are fixed for every text area, and the row's
    // text, empty for dropfeld, is its Text.
    b.boolean("TabStop", true)
        .boolean("Border", true)
        .boolean("Multiline", true)
        .boolean("ScrollbarHorizontal", false)
        .boolean("ScrollbarVertical", true)
        .boolean("Styled", true)
        .boolean("UseFocusRing", true)
        .color("TextColor", Black)
        .color("BackColor", White)
        .boolean("Enabled", true)
        .string("Format", "")
        .boolean("Visible", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true)
        .boolean("HideSelection", true);
    fontStyle(b);
    b.string("Text", r.text)
        .string("Mask", "")
        .boolean("ReadOnly", false)
        .int32("LimitText", 0)
        .boolean("AcceptTabs", false)
        .int32("Alignment", 0);
    dataBinding(b);
}

void radioButtonBlock(PropertyBlock &b, const ControlRow &r) {
    placeAndSize(b, r);
    locksAndTabs(b, r, true, true);
    b.boolean("TabStop", true)
        .string("Caption", r.text)
        .boolean("Enabled", true)
        .boolean("Visible", true)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true);
    fontStyle(b);
    // From the rows, RadioButton2 starts true and RadioButton1 false, so loreoChosen answers false
    // until the user picks loreo.
    b.boolean("Value", r.value).string("InitialParent", "");
}

void progressWheelBlock(PropertyBlock &b, const ControlRow &r) {
    placeAndSize(b, r);
    locksAndTabs(b, r, true, true);
    // The wheel starts hidden; showWheel and StepRun show and hide it later.
    b.boolean("TabStop", true)
        .string("InitialParent", "")
        .boolean("Visible", false)
        .string("HelpTag", "")
        .boolean("AutoDeactivate", true)
        .boolean("Enabled", true);
}

// How each class is made and what its block holds.
struct ControlClass {
    const char *name;
    std::function<Ref<framework::RectControl>(Window1 &)> make;
    void (*block)(PropertyBlock &, const ControlRow &);
    // True for all classes but Canvas and ProgressWheel; createControl sets TextUnit to 0 only on
    // those that bear text.
    bool bearsText;
};

template <class T>
Ref<framework::RectControl> newControl(Window1 &w) {
    // One instance per class serves as that class's make, handing the new control back as a
    // RectControl.
    return w.New<T>();
}

// The eight classes the rows may name.
const ControlClass controlClasses[] = {
    {.name = "PushButton", .make = newControl<framework::PushButton>, .block = pushButtonBlock,
     .bearsText = true},
    {.name = "StaticText", .make = newControl<framework::StaticText>, .block = staticTextBlock,
     .bearsText = true},
    {.name = "Listbox", .make = newControl<framework::Listbox>, .block = listboxBlock,
     .bearsText = true},
    {.name = "TextField", .make = newControl<framework::TextField>, .block = textFieldBlock,
     .bearsText = true},
    {.name = "Canvas", .make = newControl<framework::Canvas>, .block = canvasBlock,
     .bearsText = false},
    {.name = "TextArea", .make = newControl<framework::TextArea>, .block = textAreaBlock,
     .bearsText = true},
    {.name = "RadioButton", .make = newControl<framework::RadioButton>, .block = radioButtonBlock,
     .bearsText = true},
    {.name = "ProgressWheel", .make = newControl<framework::ProgressWheel>,
     .block = progressWheelBlock, .bearsText = false},
};

const ControlClass &controlClass(std::string_view name) {
    for (const auto &c : controlClasses)
        if (name == c.name)
            return c;
    // An unknown class name fails at once, both in createControl and in controlBlock, rather than
    // yielding a control without a block.
    throw framework::ProgrammingError("no control class " + std::string(name));
}

// One event binding: the handler made into a delegate on the window.
struct Binding {
    const char *control;
    const char *event;
    // Made per window at creation, since the delegate is created for that window's address.
    std::function<Ref<framework::Delegate>(Window1 &)> delegate;
};

template <class Method>
std::function<Ref<framework::Delegate>(Window1 &)> handler(Method method,
                                                          std::string_view signature) {
    return [method, signature](Window1 &w) {
        // Calling through a pointer to a virtual member dispatches virtually, so a derived
        // window's override is what runs.
        return framework::RuntimeCreateDelegate(&w, method, signature);
    };
}

const std::vector<Binding> &bindingTable() {
    namespace sig = framework::signatures;
    // Twenty-six bindings, in the order of the handler rows of the member table. The Open events
    // use the Action signature, as they take no parameters. Controls with no row here, such as the
    // labels, the four numeric fields and the wheel, get no handlers.
    static const std::vector<Binding> rows = {
        {"PushButton1", "Action", handler(&Window1::PushButton1_Action, sig::Action)},
        {"tpfad1", "DropObject", handler(&Window1::tpfad1_DropObject, sig::Drop)},
        {"tpfad1", "Open", handler(&Window1::tpfad1_Open, sig::Action)},
        {"PushButton5", "Action", handler(&Window1::PushButton5_Action, sig::Action)},
        {"PushButton5", "Open", handler(&Window1::PushButton5_Open, sig::Action)},
        {"PushButton5", "DropObject", handler(&Window1::PushButton5_DropObject, sig::Drop)},
        {"PushButton6", "Action", handler(&Window1::PushButton6_Action, sig::Action)},
        {"Canvas2", "Paint", handler(&Window1::Canvas2_Paint, sig::Paint)},
        {"Canvas1", "Paint", handler(&Window1::Canvas1_Paint, sig::Paint)},
        {"Canvas3", "Paint", handler(&Window1::Canvas3_Paint, sig::Paint)},
        {"Canvas4", "Paint", handler(&Window1::Canvas4_Paint, sig::Paint)},
        {"PushButton7", "Action", handler(&Window1::PushButton7_Action, sig::Action)},
        {"PushButton7", "Open", handler(&Window1::PushButton7_Open, sig::Action)},
        {"PushButton7", "DropObject", handler(&Window1::PushButton7_DropObject, sig::Drop)},
        {"tpfad2", "DropObject", handler(&Window1::tpfad2_DropObject, sig::Drop)},
        {"tpfad2", "Open", handler(&Window1::tpfad2_Open, sig::Action)},
        {"Canvas5", "Paint", handler(&Window1::Canvas5_Paint, sig::Paint)},
        {"Canvas5", "MouseDown", handler(&Window1::Canvas5_MouseDown, sig::MouseDown)},
        {"StaticText6", "MouseUp", handler(&Window1::StaticText6_MouseUp, sig::MouseUp)},
        {"StaticText6", "MouseDown", handler(&Window1::StaticText6_MouseDown, sig::MouseDown)},
        {"PushButton8", "Action", handler(&Window1::PushButton8_Action, sig::Action)},
        {"dropfeld", "DropObject", handler(&Window1::dropfeld_DropObject, sig::Drop)},
        {"dropfeld", "Open", handler(&Window1::dropfeld_Open, sig::Action)},
        {"RadioButton1", "Action", handler(&Window1::RadioButton1_Action, sig::Action)},
        {"RadioButton2", "Action", handler(&Window1::RadioButton2_Action, sig::Action)},
        {"PushButton9", "Action", handler(&Window1::PushButton9_Action, sig::Action)},
    };
    return rows;
}

// For each control: make it, add it under its name, set TextSize, TextUnit and the backdrop, apply
// the class block, and only then install its handlers. Each control therefore has its properties
// in place before any of its handlers is installed.
void createControl(Window1 &window, const ControlRow &row) {
    const ControlClass &cls = controlClass(row.className);
    Ref<framework::RectControl> control = cls.make(window);
    window.AddControl(row.name, control);
    if (row.textSize != 0)
        control->setProperty("TextSize", row.textSize);
    if (cls.bearsText)
        control->setProperty("TextUnit", int32_t(0));
    if (row.backdrop)
        framework::dynamicCast<framework::Canvas>(control)->setBackdrop(row.backdrop());
    framework::SetProperties(*control, controlBlock(row.name));
    // All 26 bindings are scanned for each control; a control with several rows gets each handler
    // in table order, such as PushButton5 with Action, Open and DropObject.
    for (const Binding &binding : bindingTable())
        if (std::string_view(binding.control) == row.name)
            framework::InstallInstanceEventHandler(*control, binding.event,
                                                   binding.delegate(window));
}

// The control of that name as class T; a name without a control is a fault of the table.
template <class T>
Ref<T> made(const Window1 &window, std::string_view name) {
    Ref<T> control = window.control<T>(name);
    // Throwing here keeps every member of Window1Controls non-nil, so ui() members such as
    // RadioButton1 and ProgressWheel1 are used without checks.
    if (!control)
        throw framework::ProgrammingError("no control " + std::string(name));
    return control;
}

// The one place where the controls are looked up by name.
Window1Controls typedControls(const Window1 &w) {
    using namespace framework;
    // All 28 controls, listed in the table's row order.
    return {
        made<PushButton>(w, "PushButton1"),   made<StaticText>(w, "StaticText1"),
        made<StaticText>(w, "StaticText2"),   made<Listbox>(w, "Listbox1"),
        made<TextField>(w, "tpfad1"),         made<PushButton>(w, "PushButton5"),
        made<StaticText>(w, "StaticText5"),   made<TextField>(w, "TextField1"),
        made<TextField>(w, "TextField2"),     made<TextField>(w, "TextField3"),
        made<StaticText>(w, "StaticText3"),   made<StaticText>(w, "StaticText4"),
        made<TextField>(w, "TextField4"),     made<PushButton>(w, "PushButton6"),
        made<Canvas>(w, "Canvas2"),           made<Canvas>(w, "Canvas1"),
        made<Canvas>(w, "Canvas3"),           made<Canvas>(w, "Canvas4"),
        made<PushButton>(w, "PushButton7"),   made<TextField>(w, "tpfad2"),
        made<Canvas>(w, "Canvas5"),           made<StaticText>(w, "StaticText6"),
        made<PushButton>(w, "PushButton8"),   made<TextArea>(w, "dropfeld"),
        made<RadioButton>(w, "RadioButton1"), made<RadioButton>(w, "RadioButton2"),
        made<PushButton>(w, "PushButton9"),   made<ProgressWheel>(w, "ProgressWheel1"),
    };
}

const ControlRow &rowOf(std::string_view name) {
    for (const auto &row : controlTable())
        if (name == row.name)
            return row;
    // A name without a row throws rather than giving an empty block.
    throw framework::ProgrammingError("no control " + std::string(name));
}

}  // namespace

std::string controlBlock(std::string_view controlName) {
    const ControlRow &row = rowOf(controlName);
    PropertyBlock block;
    // Builds the block afresh on every call from the row and its class's writer; nothing is
    // cached.
    controlClass(row.className).block(block, row);
    return block.bytes();
}

std::vector<std::string> controlNames() {
    // The 28 names, in creation order.
    std::vector<std::string> names;
    for (const auto &row : controlTable())
        names.push_back(row.name);
    return names;
}

void Window1::CreateControls0() {
    for (const ControlRow &row : controlTable())
        createControl(*this, row);
    // Filled only after every row is created, since typedControls looks up all 28 names and throws
    // on any one missing.
    ui_ = typedControls(*this);
}

}  // namespace kelvaro
