// The main window's controls against their table: class, place, size, tab order, start text,
// the values their blocks set, and the handlers bound to them.
#include "appfixture.h"
#include "window1_controls.h"

#include "framework/strings.h"

#include <QRadioButton>
#include <QTest>

namespace kelvaro::testing {
namespace {

using framework::Canvas;
using framework::RectControl;

// One row per control; the five numbers are what Left, Top, Width, Height and TabIndex must
// return.
struct Expected {
    const char *name;
    const char *className;
    int32_t left, top, width, height, tabIndex;
    const char *startText;  // Caption or Text; nullptr where the class shows none
};

// Rows are in creation order: the order test compares the window's control list to this table, and
// the no-sample test counts it. Tab indexes follow neither row order nor a dense range:
// StaticText5 has 18 between rows with 5 and 11.
const Expected expectedControls[] = {
    {"PushButton1", "PushButton", 20, 230, 97, 22, 0, "run exiftool"},
    {"StaticText1", "StaticText", 334, 710, 245, 16, 1, ""},
    {"StaticText2", "StaticText", 334, 799, 245, 16, 2, ""},
    {"Listbox1", "Listbox", 688, 907, 305, 20, 3, nullptr},
    {"tpfad1", "TextField", 132, 56, 245, 22, 4, ""},
    {"PushButton5", "PushButton", 20, 56, 97, 20, 5, "select mpo 1"},
    {"StaticText5", "StaticText", 624, 56, 259, 466, 18, nullptr},
    {"TextField1", "TextField", 522, 1013, 42, 22, 11, "2592"},
    {"TextField2", "TextField", 569, 1013, 43, 22, 12, "1944"},
    {"TextField3", "TextField", 647, 1013, 80, 22, 15, "0"},
    {"StaticText3", "StaticText", 522, 991, 100, 20, 16, "width / height"},
    {"StaticText4", "StaticText", 647, 991, 100, 20, 17, "offset h / v"},
    {"TextField4", "TextField", 647, 1044, 80, 22, 19, "0"},
    {"PushButton6", "PushButton", 20, 262, 97, 20, 21, "process jpg"},
    {"Canvas2", "Canvas", 501, 56, 100, 75, 23, nullptr},
    {"Canvas1", "Canvas", 389, 56, 100, 75, 24, nullptr},
    {"Canvas3", "Canvas", 389, 143, 100, 75, 25, nullptr},
    {"Canvas4", "Canvas", 501, 143, 100, 75, 26, nullptr},
    {"PushButton7", "PushButton", 20, 143, 97, 20, 27, "select mpo 2"},
    {"tpfad2", "TextField", 132, 143, 245, 22, 28, ""},
    {"Canvas5", "Canvas", 132, 262, 320, 260, 29, nullptr},
    {"StaticText6", "StaticText", 624, 531, 251, 20, 30, "https://exiftool.org/"},
    {"PushButton8", "PushButton", 20, 564, 89, 20, 32, "exiftool list"},
    {"dropfeld", "TextArea", 132, 563, 751, 105, 35, ""},
    {"RadioButton1", "RadioButton", 20, 14, 62, 20, 39, "loreo"},
    {"RadioButton2", "RadioButton", 121, 14, 100, 20, 40, "photoscope"},
    {"PushButton9", "PushButton", 20, 596, 89, 20, 41, "process list"},
    {"ProgressWheel1", "ProgressWheel", 132, 234, 16, 16, 42, nullptr},
};

// gtest calls PrintTo to show a parameter, so a failing instance is reported by its control name.
void PrintTo(const Expected &e, std::ostream *os) { *os << e.name; }

// Each instance runs with AppTest's set-up and one Expected row as its parameter.
class ControlTableTest : public AppTest, public ::testing::WithParamInterface<Expected> {};

TEST_P(ControlTableTest, controlHasItsClassPlaceSizeTabIndexAndStartText) {
    const Expected &e = GetParam();
    // controlByName gives a null Ref for a name it lacks, as the absent-name test shows, so the
    // assertion stops before any dereference.
    framework::Ref<RectControl> c = mainWindow().controlByName(e.name);
    ASSERT_TRUE(c) << e.name;
    EXPECT_EQ(c->className(), e.className);
    EXPECT_EQ(c->Left(), e.left);
    EXPECT_EQ(c->Top(), e.top);
    EXPECT_EQ(c->Width(), e.width);
    EXPECT_EQ(c->Height(), e.height);
    EXPECT_EQ(c->int32Property("TabIndex"), e.tabIndex);
    EXPECT_EQ(c->int32Property("Index"), INT32_MIN);
    EXPECT_TRUE(c->Enabled());
    if (e.startText) {
        // Controls that have a Caption property are checked on it, all others on Text; rows with
        // nullptr skip this check.
        const char *key = c->hasProperty("Caption") ? "Caption" : "Text";
        EXPECT_EQ(c->stringProperty(key), e.startText);
    }
    // The toolkit widget stands where the table puts it.
    const QRect g = c->widget()->geometry();
    // Even controls below the 688-pixel window, such as Listbox1 at top 907, must place their
    // widget exactly there.
    EXPECT_EQ(g, QRect(e.left, e.top, e.width, e.height));
}

// The instance name comes from the row, e.g.
// "MainWindow/ControlTableTest.controlHasItsClassPlaceSizeTabIndexAndStartText/PushButton1".
INSTANTIATE_TEST_SUITE_P(MainWindow, ControlTableTest, ::testing::ValuesIn(expectedControls),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppTest, controlsExistInCreationOrderAndNoOtherNameFindsOne) {
    std::vector<std::string> names;
    for (const auto &c : mainWindow().controls())
        names.push_back(c->Name());
    std::vector<std::string> expected;
    for (const auto &e : expectedControls)
        expected.push_back(e.name);
    EXPECT_EQ(names, expected);
    // controlNames must give the same list as the live controls, in the same order.
    EXPECT_EQ(controlNames(), expected);
    // Lookups are case-sensitive ("pushbutton1" finds nothing), and the window's own name is not a
    // control.
    for (const char *absent : {"PushButton2", "PushButton3", "PushButton4", "Canvas6",
                               "StaticText7", "pushbutton1", "TextField5", "Window1"})
        EXPECT_FALSE(mainWindow().controlByName(absent)) << absent;
}

// The typed controls are made by position: two controls of one class swapped there would let a
// step act on its neighbour.
TEST_F(AppTest, eachTypedControlIsTheControlOfItsName) {
    const Window1Controls &ui = mainWindow().ui();
    const std::pair<const char *, RectControl *> typed[] = {
        {"PushButton1", ui.PushButton1.get()},
        {"StaticText1", ui.StaticText1.get()},
        {"StaticText2", ui.StaticText2.get()},
        {"Listbox1", ui.Listbox1.get()},
        {"tpfad1", ui.tpfad1.get()},
        {"PushButton5", ui.PushButton5.get()},
        {"StaticText5", ui.StaticText5.get()},
        {"TextField1", ui.TextField1.get()},
        {"TextField2", ui.TextField2.get()},
        {"TextField3", ui.TextField3.get()},
        {"StaticText3", ui.StaticText3.get()},
        {"StaticText4", ui.StaticText4.get()},
        {"TextField4", ui.TextField4.get()},
        {"PushButton6", ui.PushButton6.get()},
        {"Canvas2", ui.Canvas2.get()},
        {"Canvas1", ui.Canvas1.get()},
        {"Canvas3", ui.Canvas3.get()},
        {"Canvas4", ui.Canvas4.get()},
        {"PushButton7", ui.PushButton7.get()},
        {"tpfad2", ui.tpfad2.get()},
        {"Canvas5", ui.Canvas5.get()},
        {"StaticText6", ui.StaticText6.get()},
        {"PushButton8", ui.PushButton8.get()},
        {"dropfeld", ui.dropfeld.get()},
        {"RadioButton1", ui.RadioButton1.get()},
        {"RadioButton2", ui.RadioButton2.get()},
        {"PushButton9", ui.PushButton9.get()},
        {"ProgressWheel1", ui.ProgressWheel1.get()},
    };
    // Pointers are compared, so a control of the right class but the wrong name fails.
    for (const auto &[name, control] : typed)
        EXPECT_EQ(control, mainWindow().controlByName(name).get()) << name;
}

TEST_F(AppTest, stateAfterConstructionIsPhotoscopeWithTheWheelHidden) {
    Window1 &w = mainWindow();
    EXPECT_TRUE(w.control<framework::RadioButton>("RadioButton2")->Value());
    EXPECT_FALSE(w.control<framework::RadioButton>("RadioButton1")->Value());
    EXPECT_FALSE(w.controlByName("ProgressWheel1")->Visible());
    // Every control but the wheel starts visible.
    for (const auto &c : w.controls())
        EXPECT_TRUE(c->Visible() || c->Name() == "ProgressWheel1") << c->Name();
    for (const char *name : {"Canvas1", "Canvas2", "Canvas3", "Canvas4"})
        EXPECT_FALSE(w.control<Canvas>(name)->Backdrop()) << name;
    EXPECT_TRUE(w.control<Canvas>("Canvas5")->Backdrop());
    for (const char *name : {"tpfad1", "tpfad2", "dropfeld"})
        EXPECT_FALSE(w.controlByName(name)->booleanProperty("ReadOnly")) << name;
    EXPECT_EQ(w.control<framework::Listbox>("Listbox1")->ListCount(), 0);
    // Both the framework Value and the Qt checked state are checked so they cannot disagree.
    auto *loreo = qobject_cast<QRadioButton *>(w.controlByName("RadioButton1")->widget());
    auto *photoscope = qobject_cast<QRadioButton *>(w.controlByName("RadioButton2")->widget());
    EXPECT_FALSE(loreo->isChecked());
    EXPECT_TRUE(photoscope->isChecked());
}

// The values that set one control apart from the rest of its class.
struct Flag {
    const char *control;
    const char *property;
    bool value;
};

// Each row is looked up on its own, so order is free and one control may appear several times, as
// StaticText5 does.
const Flag expectedFlags[] = {
    {"PushButton1", "LockLeft", false},  {"PushButton1", "LockTop", false},
    {"PushButton5", "LockLeft", true},   {"PushButton9", "LockTop", true},
    {"StaticText1", "LockTop", false},   {"StaticText1", "LockBottom", true},
    {"StaticText2", "LockTop", false},   {"StaticText2", "LockBottom", true},
    {"StaticText5", "LockTop", true},    {"StaticText5", "Multiline", true},
    {"StaticText6", "Multiline", false}, {"StaticText6", "Bold", true},
    {"StaticText5", "Bold", false},      {"Canvas1", "LockLeft", true},
    {"Canvas3", "LockTop", true},        {"Canvas2", "LockLeft", false},
    {"Canvas4", "LockTop", false},       {"Canvas5", "LockLeft", false},
    {"Canvas5", "DoubleBuffer", true},   {"Canvas1", "DoubleBuffer", false},
    {"Listbox1", "LockLeft", false},     {"Listbox1", "AutoHideScrollbars", true},
    {"Listbox1", "ScrollbarVertical", true}, {"dropfeld", "Multiline", true},
    {"dropfeld", "Styled", true},        {"tpfad1", "Password", false},
    {"ProgressWheel1", "Visible", false},
};

TEST_F(AppTest, blocksSetTheValuesThatDifferPerControl) {
    for (const Flag &f : expectedFlags)
        EXPECT_EQ(mainWindow().controlByName(f.control)->booleanProperty(f.property), f.value)
            << f.control << "." << f.property;
    Window1 &w = mainWindow();
    // The tag ends in a carriage return from Chr(13), not in a newline.
    EXPECT_EQ(w.controlByName("PushButton1")->stringProperty("HelpTag"),
              "HELP me...." + framework::Chr(13));
    EXPECT_EQ(w.controlByName("PushButton5")->stringProperty("HelpTag"), "");
    // Each text field's cue equals its start text, e.g. TextField1 shows "2592" both ways.
    for (const char *name : {"TextField1", "TextField2", "TextField3", "TextField4"})
        EXPECT_EQ(w.controlByName(name)->stringProperty("CueText"),
                  w.controlByName(name)->stringProperty("Text"));
    EXPECT_EQ(w.controlByName("Listbox1")->int32Property("_ScrollWidth"), -1);
    EXPECT_EQ(w.controlByName("Listbox1")->int32Property("HeadingIndex"), -1);
    // White as a 24-bit colour value.
    EXPECT_EQ(w.controlByName("tpfad1")->colorProperty("BackColor"), 0xFFFFFFu);
    EXPECT_EQ(w.controlByName("StaticText5")->stringProperty("TextFont"), "System");
}

TEST_F(AppTest, onlyTheTwoLabelsGetATextSizeAndEveryTextControlItsUnit) {
    for (const auto &c : mainWindow().controls()) {
        // Only these two labels have a size of 11; any other control that has TextSize reports 0,
        // and controls without it are skipped.
        const bool labelled = c->Name() == "StaticText5" || c->Name() == "StaticText6";
        if (c->hasProperty("TextSize")) {
            EXPECT_EQ(c->singleProperty("TextSize"), labelled ? 11.0f : 0.0f) << c->Name();
        }
        // TextUnit exists on exactly the classes other than Canvas and ProgressWheel.
        const bool bearsText = c->className() != "Canvas" && c->className() != "ProgressWheel";
        EXPECT_EQ(c->hasProperty("TextUnit"), bearsText) << c->Name();
    }
}

TEST_F(AppTest, helpTextHasItsTwentySevenLines) {
    const std::string text = mainWindow().controlByName("StaticText5")->stringProperty("Text");
    // Lines are split on Chr(13) alone, so an LF anywhere in the text fails here first.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const std::vector<std::string> lines = framework::Split(text, framework::Chr(13));
    ASSERT_EQ(lines.size(), 27u);
    // The numbers are 1-based, hence the minus one.
    for (int empty : {4, 6, 10, 12, 17, 20, 24, 26})
        EXPECT_EQ(lines[empty - 1], "") << "line " << empty;
    // Trailing spaces are part of the expected text on these lines.
    for (int blankEnded : {1, 5, 7, 16, 18, 19})
        EXPECT_EQ(lines[blankEnded - 1].back(), ' ') << "line " << blankEnded;
    EXPECT_EQ(lines[0], "Kelvaro processes mpo files taken by a fujifilm finePix real 3d w3 "
                        "to a single jpg file. ");
    EXPECT_EQ(lines[6], "1 \"select mpo1\" and \"select mpo2\" ");
    EXPECT_EQ(lines[24], "processed files are saved into the same folders as the source mpos");
    EXPECT_TRUE(lines[10].starts_with("b) loreo Deluxe 3D Viewer by  "));
    EXPECT_TRUE(lines[21].ends_with(": 10x15 (12.5 cm)"));
    EXPECT_TRUE(lines[22].ends_with(": take 11x17 (14,7 cm)"));
    EXPECT_NE(lines[26].find("Phil Harvey"), std::string::npos);
}

struct BindingRow {
    const char *control;
    const char *event;
};

const BindingRow expectedBindings[] = {
    {"PushButton1", "Action"},     {"tpfad1", "DropObject"},      {"tpfad1", "Open"},
    {"PushButton5", "Action"},     {"PushButton5", "Open"},       {"PushButton5", "DropObject"},
    {"PushButton6", "Action"},     {"Canvas2", "Paint"},          {"Canvas1", "Paint"},
    {"Canvas3", "Paint"},          {"Canvas4", "Paint"},          {"PushButton7", "Action"},
    {"PushButton7", "Open"},       {"PushButton7", "DropObject"}, {"tpfad2", "DropObject"},
    {"tpfad2", "Open"},            {"Canvas5", "Paint"},          {"Canvas5", "MouseDown"},
    {"StaticText6", "MouseUp"},    {"StaticText6", "MouseDown"},  {"PushButton8", "Action"},
    {"dropfeld", "DropObject"},    {"dropfeld", "Open"},          {"RadioButton1", "Action"},
    {"RadioButton2", "Action"},    {"PushButton9", "Action"},
};

// Only events a control declares are visited; each must have a handler exactly when a table row
// names that control and event.
TEST_F(AppTest, exactlyTheTableEventsAreBound) {
    for (const auto &c : mainWindow().controls())
        for (const auto &[event, signature] : c->events()) {
            bool listed = false;
            for (const auto &b : expectedBindings)
                listed |= c->Name() == b.control && event == b.event;
            EXPECT_EQ(c->hasHandler(event), listed) << c->Name() << "." << event;
        }
}

// StaticText1 sits at top 710, below the window, and must still keep its text; Listbox1 at top 907
// must still keep its rows.
TEST_F(AppTest, controlsBelowTheWindowWorkLikeTheOthers) {
    Window1 &w = mainWindow();
    auto label = w.control<framework::StaticText>("StaticText1");
    label->setText("Shell process 42 has been running");
    EXPECT_EQ(label->Text(), "Shell process 42 has been running");
    auto list = w.control<framework::Listbox>("Listbox1");
    list->AddRow("output");
    EXPECT_EQ(list->ListCount(), 1);
    EXPECT_EQ(list->List(0), "output");
    EXPECT_GT(label->Top(), w.Height());
}

// One click gives one URL, though StaticText6 binds both MouseDown and MouseUp.
TEST_F(AppTest, theLinkLabelOpensTheHomePageOncePerClick) {
    QWidget *label = mainWindow().controlByName("StaticText6")->widget();
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialogs->urls, std::vector<std::string>{"https://exiftool.org/"});
}

TEST_F(AppTest, aPictureWithoutSampleStillGivesAllControls) {
    // An application whose bundle has no Resources folder: the preview starts empty.
    registerAppIn("/nonexistent/Kelvaro");
    Window1 &w = mainWindow();
    EXPECT_FALSE(w.control<Canvas>("Canvas5")->Backdrop());
    EXPECT_EQ(w.controls().size(), std::size(expectedControls));
    const framework::Ref<framework::Picture> painted =
        w.control<Canvas>("Canvas5")->renderToPicture();
    // Every 13th pixel in both directions is sampled; each must equal 0xFFFFFFFF.
    for (int32_t y = 0; y < painted->Height(); y += 13)
        for (int32_t x = 0; x < painted->Width(); x += 13)
            ASSERT_EQ(painted->row(y)[x], 0xFFFFFFFFu) << x << "," << y;
}

}  // namespace
}  // namespace kelvaro::testing
