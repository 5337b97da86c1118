// The menu bar's items, made in table order; every item but the top-level menus is appended to
// the menu that the bar's Child gives for its parent's name.
#include "menubar1.h"

#include <optional>
#include <span>

namespace kelvaro {

namespace {

// One table row: a Menu row goes on the bar itself, while Item and Quit rows go under the menu
// named by parent; an empty shortcut text still reaches the setter.
struct MenuRow {
    enum Kind { Menu, Item, Quit } kind;
    const char *name;
    const char *parent;  // nullptr: the menu bar itself
    const char *text;
    std::optional<const char *> shortcut;  // unset for the separator
};

// Each table lists its menu row first, so that menu is already on the bar when buildMenu looks it
// up by name with Child for the rows after it.
const MenuRow fileMenuTable[] = {
    {MenuRow::Menu, "FileMenu", nullptr, "&File", ""},
    {MenuRow::Quit, "FileQuit", "FileMenu", "Quit", "Cmd+Q"},
};

const MenuRow editMenuTable[] = {
    {MenuRow::Menu, "EditMenu", nullptr, "&Edit", ""},
    {MenuRow::Item, "EditUndo", "EditMenu", "&Undo", "Cmd+Z"},
    {MenuRow::Item, "UntitledMenu0", "EditMenu", "-", std::nullopt},
    {MenuRow::Item, "EditCut", "EditMenu", "Cu&t", "Cmd+X"},
    {MenuRow::Item, "EditCopy", "EditMenu", "&Copy", "Cmd+C"},
    {MenuRow::Item, "EditPaste", "EditMenu", "&Paste", "Cmd+V"},
    {MenuRow::Item, "EditClear", "EditMenu", "Clear", ""},
    {MenuRow::Item, "EditSelectAll", "EditMenu", "Select &All", "Cmd+A"},
};

// Only a Quit row gets a QuitMenuItem; every other kind, the Menu rows included, is a plain
// MenuItem.
framework::Ref<framework::MenuItem> newItem(MenuRow::Kind kind) {
    if (kind == MenuRow::Quit)
        return framework::make<framework::QuitMenuItem>();
    return framework::make<framework::MenuItem>();
}

void buildMenu(framework::MenuBar &bar, std::span<const MenuRow> table) {
    for (const MenuRow &row : table) {
        auto item = newItem(row.kind);
        item->setName(row.name);
        item->setAutoEnable(true);
        item->setText(row.text);
        // Only the separator's unset shortcut skips this call; an empty text is still set.
        if (row.shortcut)
            item->setKeyboardShortcut(*row.shortcut);
        if (row.parent)
            bar.Child(row.parent)->Append(item);
        else
            bar.Append(item);
    }
}

// A function-local static holds the one Ref that both MenuBar1() and releaseMenuBar1() use; it
// starts out empty.
framework::Ref<MenuBar1> &sharedMenuBar() {
    static framework::Ref<MenuBar1> instance;
    return instance;
}

}  // namespace

void MenuBar1::Constructor() {
    Untitled1();
    Untitled2();
}

void MenuBar1::Untitled1() { buildMenu(*this, fileMenuTable); }
void MenuBar1::Untitled2() { buildMenu(*this, editMenuTable); }

namespace implicit {

framework::Ref<kelvaro::MenuBar1> MenuBar1() {
    auto &instance = sharedMenuBar();
    // The bar gets its menus before it is stored, so no caller is handed a bar without them; after
    // releaseMenuBar1 the next call builds a fresh one.
    if (!instance) {
        auto bar = framework::make<kelvaro::MenuBar1>();
        bar->Constructor();
        instance = bar;
    }
    return instance;
}

void releaseMenuBar1() { sharedMenuBar().reset(); }

}  // namespace implicit

}  // namespace kelvaro
