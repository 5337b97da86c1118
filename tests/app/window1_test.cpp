// The main window class: its settings block to the byte, its implicit instance, its start state,
// its menu bar and its introspection lists.
#include "appfixture.h"

#include "menubar1.h"

#include <QMainWindow>
#include <QMenuBar>

namespace kelvaro::testing {
namespace {

// Each int is cut to one char, so values from 0x80 to 0xFF give single bytes such as 0x87.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

TEST(Window1Settings, blockHoldsTheEntriesInOrderToTheByte) {
    const std::string &block = Window1::settingsBlock();
    // Numbers are four bytes, most significant first: 0x0387 is 903; the title's length 7 comes
    // before "Kelvaro".
    const std::string width = "Width " + bytes({0x00, 0x00, 0x03, 0x87});
    const std::string title = "Title " + bytes({0x00, 0x00, 0x00, 0x07}) + "Kelvaro";
    EXPECT_NE(block.find(width), std::string::npos);
    EXPECT_NE(block.find(title), std::string::npos);

    // Each entry is its name, a space, then its value: four bytes for numbers, one for booleans,
    // three for BackColor. Height 0x02B0 is 688 and MaxWidth 0x7D00 is 32000.
    const std::string expected =
        "Placement " + bytes({0, 0, 0, 0}) + width + "Height " + bytes({0, 0, 0x02, 0xB0}) +
        "MinWidth " + bytes({0, 0, 0, 64}) + "MinHeight " + bytes({0, 0, 0, 64}) +
        "MaxWidth " + bytes({0, 0, 0x7D, 0x00}) + "MaxHeight " + bytes({0, 0, 0x7D, 0x00}) +
        "Frame " + bytes({0, 0, 0, 0}) + "Composite " + bytes({1}) + "HasBackColor " +
        bytes({0}) + "BackColor " + bytes({0xFF, 0xFF, 0xFF}) + title + "Visible " + bytes({1}) +
        "FullScreen " + bytes({0}) + "MenuBarVisible " + bytes({1}) + "CloseButton " +
        bytes({1}) + "Resizeable " + bytes({0}) + "LiveResize " + bytes({0}) +
        "MaximizeButton " + bytes({0}) + "MinimizeButton " + bytes({1}) + "MacProcID " +
        bytes({0, 0, 0, 0});
    // Whole-block equality also fixes the entry order and rules out any other entry.
    EXPECT_EQ(block, expected);
}

TEST_F(AppTest, mainWindowOpensAs903By688KelvaroWithoutResizing) {
    Window1 &w = mainWindow();
    EXPECT_TRUE(w.isOpen());
    EXPECT_TRUE(w.Visible());
    EXPECT_TRUE(w.widget()->isVisible());
    EXPECT_EQ(w.contentWidget()->size(), QSize(903, 688));
    EXPECT_EQ(w.widget()->windowTitle(), "Kelvaro");
    // Equal minimum and maximum size is how the Resizeable value of 0 shows on the widget.
    EXPECT_EQ(w.widget()->minimumSize(), w.widget()->maximumSize());
    const Qt::WindowFlags flags = w.widget()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.widget()->isFullScreen());
    // Read as "MacProcId", while the block spells its entry "MacProcID".
    EXPECT_EQ(w.int32Property("MacProcId"), 0);
    EXPECT_TRUE(w.booleanProperty("Composite"));
}

TEST_F(AppTest, implicitInstanceIsTheOpenWindowAndNoneOnceClosed) {
    framework::Ref<Window1> first = implicit::Window1();
    framework::Ref<Window1> second = implicit::Window1();
    // Two calls give one window, which was constructed only once.
    EXPECT_EQ(first, second);
    // 28 is the size of the control table; a second construction would double it.
    EXPECT_EQ(first->controls().size(), 28u);  // constructed once: no control doubled
    first->Close();
    // Closing clears the implicit instance, so the next call makes a new window, kept in the
    // fixture's window.
    EXPECT_FALSE(framework::GetImplicitWindow("Window1.Window1"));
    window = implicit::Window1();
    EXPECT_NE(window, first);
}

TEST_F(AppTest, newWindowStartsWithEmptyStateAndReleasesNilRunners) {
    // Made but never given Constructor, so no controls and no open window.
    auto w = framework::make<Window1>();
    EXPECT_EQ(w->bildpfad1, "");
    EXPECT_EQ(w->bildpfad2, "");
    EXPECT_FALSE(w->pMyCmd);
    EXPECT_FALSE(w->pMyCmd2);
    EXPECT_FALSE(w->pMyCmd3);
    EXPECT_FALSE(w->pMyCmd4);
    EXPECT_EQ(w->aniflag, 0);
    EXPECT_EQ(w->Rprogress, 0);
    EXPECT_EQ(w->Pprogress, 0);
    EXPECT_TRUE(w->images.empty());
    w->images.push_back(framework::Picture::New(1, 1, 32));
    EXPECT_EQ(w->images.size(), 1u);
    // Releasing the window also releases its null runners and the picture pushed above.
    w.reset();  // never constructed: nothing holds it, and nil runners release without error
}

TEST_F(AppTest, windowAndApplicationShareOneMenuBar) {
    Window1 &w = mainWindow();
    EXPECT_EQ(w.MenuBar(), implicit::MenuBar1());
    EXPECT_EQ(implicit::MenuBar1(), implicit::MenuBar1());
    auto *main = qobject_cast<QMainWindow *>(w.widget());
    ASSERT_TRUE(main);
    QStringList menus;
    for (QAction *a : main->menuBar()->actions())
        menus << a->text();
    // Menu texts keep their "&" mnemonic marks.
    EXPECT_EQ(menus, QStringList({"&File", "&Edit"}));
}

TEST_F(AppTest, menuItemAccessorsFindTheirItems) {
    Window1 &w = mainWindow();
    EXPECT_EQ(w.FileQuit()->Text(), "Quit");
    EXPECT_EQ(w.EditSelectAll()->Text(), "Select &All");
    // "-" is the text of a separator item; a second untitled item does not exist, so its accessor
    // returns null.
    EXPECT_EQ(w.UntitledMenu0()->Text(), "-");
    EXPECT_FALSE(w.UntitledMenu1());
}

TEST(Window1Introspection, listsTwelvePropertiesAndEightyOneMembers) {
    const framework::ClassInfo &info = Window1::classInfo();
    EXPECT_EQ(info.registeredName, "Window1.Window1");
    ASSERT_EQ(info.properties.size(), 12u);
    ASSERT_EQ(info.members.size(), 81u);
    for (const auto &p : info.properties) {
        // Only "data" and "palettes" are protected; the other ten properties are public.
        const bool hidden = p.name == "data" || p.name == "palettes";
        EXPECT_EQ(p.scope, hidden ? framework::Scope::Protected : framework::Scope::Public)
            << p.name;
    }
    // Members 3 to 30 are the 28 controls in table order; event handlers start at 31.
    EXPECT_EQ(info.members[2].name, "_CreateControls0");
    EXPECT_EQ(info.members[2].attributes, "Hidden");
    EXPECT_EQ(info.members[3].name, "PushButton1");
    EXPECT_EQ(info.members[30].name, "ProgressWheel1");
    EXPECT_EQ(info.members[31].name, "PushButton1_Action");
    EXPECT_EQ(info.members[80].name, "Runexif2");
}

}  // namespace
}  // namespace kelvaro::testing
