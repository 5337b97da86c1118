// The menu bar's items and the toolkit menus built from them.
#include "appfixture.h"

#include "menubar1.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace kelvaro::testing {
namespace {

// One expected menu item; a null shortcut means KeyboardShortcut() must return no value, while ""
// (as for EditClear) means a shortcut that is set but empty.
struct ItemRow {
    const char *menu;
    const char *name;
    const char *text;
    const char *shortcut;  // nullptr: not set
};

// Rows stand in each menu's own item order, with rows of the two menus in one list.
const ItemRow expectedItems[] = {
    {"FileMenu", "FileQuit", "Quit", "Cmd+Q"},
    {"EditMenu", "EditUndo", "&Undo", "Cmd+Z"},
    {"EditMenu", "UntitledMenu0", "-", nullptr},
    {"EditMenu", "EditCut", "Cu&t", "Cmd+X"},
    {"EditMenu", "EditCopy", "&Copy", "Cmd+C"},
    {"EditMenu", "EditPaste", "&Paste", "Cmd+V"},
    {"EditMenu", "EditClear", "Clear", ""},
    {"EditMenu", "EditSelectAll", "Select &All", "Cmd+A"},
};

TEST(MenuBar1, itemsStandInTableOrderWithTheirTextsAndShortcuts) {
    auto bar = framework::make<MenuBar1>();
    bar->Constructor();
    ASSERT_EQ(bar->Count(), 2);
    EXPECT_EQ(bar->Item(0)->Name(), "FileMenu");
    EXPECT_EQ(bar->Item(0)->Text(), "&File");
    // The File menu's shortcut is set but empty, not absent.
    EXPECT_EQ(bar->Item(0)->KeyboardShortcut(), std::optional<std::string>(""));
    EXPECT_EQ(bar->Item(1)->Name(), "EditMenu");
    EXPECT_EQ(bar->Item(1)->Text(), "&Edit");
    int32_t index[2] = {0, 0};
    for (const ItemRow &row : expectedItems) {
        const auto menu = bar->Child(row.menu);
        // The bool index is 0 for FileMenu and 1 for EditMenu, and the post-increment gives each
        // row its position within its own menu: EditCut, the third Edit row, reads item 2.
        const int32_t i = index[menu == bar->Item(1)]++;
        const auto item = menu->Item(i);
        EXPECT_EQ(item->Name(), row.name);
        EXPECT_EQ(item->Text(), row.text);
        EXPECT_TRUE(item->AutoEnable());
        if (row.shortcut)
            EXPECT_EQ(item->KeyboardShortcut(), std::optional<std::string>(row.shortcut));
        else
            EXPECT_FALSE(item->KeyboardShortcut()) << row.name;
    }
    // These counts rule out items beyond the table: 1 File row, 7 Edit rows.
    EXPECT_EQ(bar->Item(0)->Count(), 1);
    EXPECT_EQ(bar->Item(1)->Count(), 7);
    EXPECT_TRUE(bar->Child("FileMenu")->Child("FileQuit")->quitsApplication());
}

// The toolkit menus show each Cmd shortcut of the table as Ctrl, and an empty shortcut as nothing
// after the bar.
TEST_F(AppTest, toolkitMenusShowTheItemsWithControlShortcuts) {
    auto *main = qobject_cast<QMainWindow *>(mainWindow().widget());
    const QList<QAction *> menus = main->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    QStringList file, edit;
    for (QAction *a : menus[0]->menu()->actions())
        file << a->text() + "|" + a->shortcut().toString();
    for (QAction *a : menus[1]->menu()->actions())
        edit << (a->isSeparator() ? "-" : a->text() + "|" + a->shortcut().toString());
    EXPECT_EQ(file, QStringList({"Quit|Ctrl+Q"}));
    EXPECT_EQ(edit, QStringList({"&Undo|Ctrl+Z", "-", "Cu&t|Ctrl+X", "&Copy|Ctrl+C",
                                 "&Paste|Ctrl+V", "Clear|", "Select &All|Ctrl+A"}));
}

}  // namespace
}  // namespace kelvaro::testing
