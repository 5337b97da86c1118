// Windows and controls: construction events, showing, the implicit instance, event binding with
// signature checks, the mouse rule, radio buttons and the unhandled-exception path.
#include "framework/controls.h"
#include "framework/dialogs.h"
#include "framework/eventloop.h"
#include "framework/window.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace framework {
namespace {

// Layout and CreateControls record each construction step in log, and the handlers record each
// event, so tests can check both the order and which handler ran.
class TestWindow : public Window {
public:
    // GetImplicitWindow finds the open instance under this name.
    const char *registeredClassName() const override { return "TestWindow.TestWindow"; }
    std::vector<std::string> log;
    // Layout reads this to set Visible, so a test can construct the window hidden.
    bool visibleFromLayout = true;

    void Layout() override {
        log.push_back("Layout");
        SetProperties(*this, PropertyBlock()
                                 .int32("Width", 200)
                                 .int32("Height", 120)
                                 .string("Title", "test")
                                 .boolean("Visible", visibleFromLayout)
                                 .bytes());
    }
    void CreateControls() override {
        log.push_back("CreateControls");
        auto button = New<PushButton>();
        AddControl("Button", button);
        SetProperties(*button, PropertyBlock().int32("Width", 80).int32("Height", 20).bytes());
        // Each delegate carries the text of its method's parameters. Binding checks that text
        // against the method and against the event, so "(  )" matches only these parameterless
        // handlers.
        InstallInstanceEventHandler(*button, "Open",
                                    RuntimeCreateDelegate(this, &TestWindow::ButtonOpen, "(  )"));
        InstallInstanceEventHandler(
            *button, "Action", RuntimeCreateDelegate(this, &TestWindow::ButtonAction, "(  )"));
        auto canvas = New<Canvas>();
        AddControl("Canvas", canvas);
        SetProperties(*canvas, PropertyBlock().int32("Top", 30).int32("Width", 50).bytes());
        // The MouseDown handler answers a Boolean, and that answer decides whether the canvas gets
        // MouseUp for the same press.
        InstallInstanceEventHandler(
            *canvas, "MouseDown",
            RuntimeCreateDelegate(this, &TestWindow::CanvasMouseDown,
                                  "( Int32, Int32 ) as Boolean"));
        InstallInstanceEventHandler(
            *canvas, "MouseUp",
            RuntimeCreateDelegate(this, &TestWindow::CanvasMouseUp, "( Int32, Int32 )"));
        // top += 25 runs before each use, so One sits at 85 and Two at 110. With a height of 20
        // they do not overlap, and both share one Action handler.
        int32_t top = 60;
        for (const char *name : {"One", "Two"}) {
            auto radio = New<RadioButton>();
            AddControl(name, radio);
            SetProperties(*radio, PropertyBlock()
                                      .int32("Top", top += 25)
                                      .int32("Height", 20)
                                      .string("Caption", name)
                                      .bytes());
            InstallInstanceEventHandler(
                *radio, "Action", RuntimeCreateDelegate(this, &TestWindow::RadioAction, "(  )"));
        }
    }

    // The handlers are virtual, so delegates made from TestWindow's member pointers reach a
    // derived window's overrides.
    virtual void ButtonOpen() { log.push_back("Open"); }
    virtual void ButtonAction() { log.push_back("Action"); }
    bool mouseDownAnswer = false;
    virtual bool CanvasMouseDown(int32_t x, int32_t y) {
        log.push_back("MouseDown " + std::to_string(x) + "," + std::to_string(y));
        return mouseDownAnswer;
    }
    virtual void CanvasMouseUp(int32_t, int32_t) { log.push_back("MouseUp"); }
    virtual void RadioAction() { log.push_back("Radio"); }
};

class WindowTest : public ::testing::Test {
protected:
    // Scripted dialogs make the report of an unhandled exception land in messages instead of a
    // modal dialog. The raw pointer stays usable because the provider now owns the object.
    void SetUp() override {
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        setDialogProvider(std::move(scripted));
    }
    // Closes every window left open, so the next test finds no implicit window left over from this
    // one.
    void TearDown() override {
        for (auto &w : openWindows())
            w->Close();
    }
    ScriptedDialogs *dialogs = nullptr;
};

// Layout makes the window visible, so Open follows CreateControls within Constructor. The content
// area takes the 200 by 120 that Layout set.
TEST_F(WindowTest, constructionRaisesLayoutThenCreateControlsThenOpensVisibleWindow) {
    auto w = make<TestWindow>();
    w->Constructor();
    EXPECT_EQ(w->log, (std::vector<std::string>{"Layout", "CreateControls", "Open"}));
    EXPECT_TRUE(w->widget()->isVisible());
    EXPECT_EQ(w->contentWidget()->size(), QSize(200, 120));
    EXPECT_EQ(w->widget()->windowTitle(), "test");
}

// Hidden at construction, the window raises no Open. The first Show raises it, and the second Show
// does not raise it again.
TEST_F(WindowTest, invisibleWindowOpensItsControlsOnFirstShowOnly) {
    auto w = make<TestWindow>();
    w->visibleFromLayout = false;
    w->Constructor();
    EXPECT_FALSE(w->widget()->isVisible());
    EXPECT_FALSE(w->opened());
    w->Show();
    w->Show();
    EXPECT_EQ(std::count(w->log.begin(), w->log.end(), "Open"), 1);
    EXPECT_TRUE(w->widget()->isVisible());
}

TEST_F(WindowTest, implicitWindowIsFoundByClassNameUntilClosed) {
    auto w = make<TestWindow>();
    w->Constructor();
    EXPECT_EQ(GetImplicitWindow("TestWindow.TestWindow"), Ref<Window>(w));
    EXPECT_FALSE(GetImplicitWindow("Window1.Window1"));
    // This closes through the widget rather than Close(), and that path too must drop the window
    // from the implicit lookup.
    w->widget()->close();  // as the title bar's close button does
    EXPECT_FALSE(GetImplicitWindow("TestWindow.TestWindow"));
    EXPECT_FALSE(w->isOpen());
    // The framework lets go of its reference after the event; ours keeps the object.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->referenceCount(), 1);
}

// A second control named "Button" throws. control<T> throws when the name belongs to another type
// and gives null for an unknown name. The runtime's lookup by name returns the same object as
// controlByName.
TEST_F(WindowTest, controlNamesAreUniqueAndLookupsAreTyped) {
    auto w = make<TestWindow>();
    w->Constructor();
    EXPECT_THROW(w->AddControl("Button", w->New<PushButton>()), ProgrammingError);
    EXPECT_TRUE(w->control<PushButton>("Button"));
    EXPECT_THROW(w->control<Canvas>("Button"), ProgrammingError);
    EXPECT_FALSE(w->control<Canvas>("Missing"));
    EXPECT_EQ(RuntimeWindowControlByName(*w, "Canvas"), w->controlByName("Canvas"));
}

TEST_F(WindowTest, bindingChecksTheHandlerSignature) {
    auto w = make<TestWindow>();
    w->Constructor();
    auto button = w->control<PushButton>("Button");
    // The text must describe the method...
    EXPECT_THROW(RuntimeCreateDelegate(w.get(), &TestWindow::ButtonAction, "( Int32 )"),
                 ProgrammingError);
    // ...and the method must fit the event.
    auto mouse = RuntimeCreateDelegate(w.get(), &TestWindow::CanvasMouseUp, "( Int32, Int32 )");
    // Action takes no parameters, so a two-Int32 delegate is refused. "Paint" is no event of a
    // button, and a null delegate throws NilObjectException rather than ProgrammingError.
    EXPECT_THROW(InstallInstanceEventHandler(*button, "Action", mouse), ProgrammingError);
    EXPECT_THROW(InstallInstanceEventHandler(*button, "Paint", mouse), ProgrammingError);
    EXPECT_THROW(InstallInstanceEventHandler(*button, "Action", nullptr), NilObjectException);
}

// Derived overrides ButtonAction, and the click must reach that override through the delegate
// bound to TestWindow's member pointer.
TEST_F(WindowTest, clickRaisesActionThroughTheMethodTable) {
    struct Derived : TestWindow {
        void ButtonAction() override { log.push_back("Derived Action"); }
    };
    auto w = make<Derived>();
    w->Constructor();
    QTest::mouseClick(w->controlByName("Button")->widget(), Qt::LeftButton);
    EXPECT_EQ(w->log.back(), "Derived Action");
}

// With the answer false, the first click logs only MouseDown, so the last entry is "MouseDown
// 3,4". Answering true lets MouseUp follow the second press.
TEST_F(WindowTest, mouseDownAnsweringFalseGetsNoMouseUp) {
    auto w = make<TestWindow>();
    w->Constructor();
    QWidget *canvas = w->controlByName("Canvas")->widget();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_EQ(w->log.back(), "MouseDown 3,4");
    w->mouseDownAnswer = true;
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_EQ(w->log.back(), "MouseUp");
}

// Values set from code raise no Action. Only the click on One counts, and that click deselects
// Two.
TEST_F(WindowTest, radioValueFromCodeRaisesNoActionButAClickDoes) {
    auto w = make<TestWindow>();
    w->Constructor();
    auto one = w->control<RadioButton>("One");
    auto two = w->control<RadioButton>("Two");
    one->setValue(true);
    two->setValue(true);
    EXPECT_EQ(std::count(w->log.begin(), w->log.end(), "Radio"), 0);
    EXPECT_FALSE(one->Value());  // the toolkit deselected it, and the property follows
    QTest::mouseClick(one->widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(std::count(w->log.begin(), w->log.end(), "Radio"), 1);
    EXPECT_TRUE(one->Value());
    EXPECT_FALSE(two->Value());
}

// Clicking or pressing space on a radio that is already selected raises nothing. Only a change of
// selection counts as the user's action.
TEST_F(WindowTest, radioAlreadySelectedRaisesNoActionWhenClickedAgain) {
    auto w = make<TestWindow>();
    w->Constructor();
    QWidget *one = w->controlByName("One")->widget();
    const auto actions = [&] { return std::count(w->log.begin(), w->log.end(), "Radio"); };
    QTest::mouseClick(one, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(actions(), 1);
    QTest::mouseClick(one, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(one, Qt::Key_Space);
    EXPECT_EQ(actions(), 1);
    // Selecting the other one with the keyboard is the user's choice too.
    QTest::keyClick(w->controlByName("Two")->widget(), Qt::Key_Space);
    EXPECT_TRUE(w->control<RadioButton>("Two")->Value());
    EXPECT_EQ(actions(), 2);
}

// setVisible and setCaption reach the widget at once, with no turn of the event loop between the
// call and the check.
TEST_F(WindowTest, visibilityAndTextFollowTheirProperties) {
    auto w = make<TestWindow>();
    w->Constructor();
    auto button = w->control<PushButton>("Button");
    button->setVisible(false);
    EXPECT_FALSE(button->widget()->isVisible());
    button->setVisible(true);
    EXPECT_TRUE(button->widget()->isVisible());
    button->setCaption("run");
    EXPECT_EQ(static_cast<QPushButton *>(button->widget())->text(), "run");
}

// The text field keeps what the user types. The text area shows \n in its widget but answers \r:
// setText turns \r, \r\n and \n into \n, Text turns them back into \r, and a typed Return reads as
// \r.
TEST_F(WindowTest, textControlsKeepWhatTheUserTypes) {
    auto w = make<TestWindow>();
    w->Constructor();
    auto field = w->New<TextField>();
    w->AddControl("Field", field);
    QTest::keyClicks(field->widget(), "abc");
    EXPECT_EQ(field->Text(), "abc");
    auto area = w->New<TextArea>();
    w->AddControl("Area", area);
    area->setText("one\rtwo\r\nthree\n");
    EXPECT_EQ(static_cast<QPlainTextEdit *>(area->widget())->toPlainText(), "one\ntwo\nthree\n");
    EXPECT_EQ(area->Text(), "one\rtwo\rthree\r");
    // The text is cleared through the widget, so the typed characters start from empty text.
    static_cast<QPlainTextEdit *>(area->widget())->setPlainText("");
    QTest::keyClicks(area->widget(), "a");
    QTest::keyClick(area->widget(), Qt::Key_Return);
    QTest::keyClicks(area->widget(), "b");
    EXPECT_EQ(area->Text(), "a\rb");
}

// Dereferencing a null Ref throws NilObjectException inside the click handler. The exception does
// not escape mouseClick: it ends as exactly one message through the dialog provider, and that
// message names the exception.
TEST_F(WindowTest, exceptionEscapingAHandlerReachesTheReport) {
    struct Throwing : TestWindow {
        void ButtonAction() override {
            Ref<Window> nil;
            nil->Show();
        }
    };
    auto w = make<Throwing>();
    w->Constructor();
    QTest::mouseClick(w->controlByName("Button")->widget(), Qt::LeftButton);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].find("NilObjectException"), std::string::npos);
}

// CreateControls throwing makes Constructor rethrow. The half-made window must not stay findable
// by class name, and only w's reference may remain.
TEST_F(WindowTest, exceptionInConstructionLeavesNoWindowBehind) {
    struct Failing : TestWindow {
        void CreateControls() override { throw OutOfBoundsException(); }
    };
    auto w = make<Failing>();
    EXPECT_THROW(w->Constructor(), OutOfBoundsException);
    EXPECT_FALSE(GetImplicitWindow("TestWindow.TestWindow"));
    EXPECT_EQ(w->referenceCount(), 1);
}

}  // namespace
}  // namespace framework
