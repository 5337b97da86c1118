// The toolkit side of menus: actions for the quit item and the standard edit items, which act on
// the focused text control and are enabled only where their action applies.
#include "menubuilder.h"

#include "framework/eventloop.h"
#include "qtbridge.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <functional>

namespace framework {

namespace {

// None marks items that are not standard edit items; they get no edit trigger and no enabling
// here.
enum class EditAction { None, Undo, Cut, Copy, Paste, Clear, SelectAll };

// Matches whole, case-sensitive item names only.
EditAction editActionOf(std::string_view name) {
    if (name == "EditUndo") return EditAction::Undo;
    if (name == "EditCut") return EditAction::Cut;
    if (name == "EditCopy") return EditAction::Copy;
    if (name == "EditPaste") return EditAction::Paste;
    if (name == "EditClear") return EditAction::Clear;
    if (name == "EditSelectAll") return EditAction::SelectAll;
    return EditAction::None;
}

// What an edit action needs to know of the focused text control, whichever kind it is.
struct TextTarget {
    bool editable = false;
    bool hasSelection = false;
    bool hasText = false;
    bool canUndo = false;
    // Empty when no supported text control has focus; callers test it before calling.
    std::function<void(EditAction)> perform;
};

// Only a focused QLineEdit or QPlainTextEdit gives a target; any other focused widget, or none,
// gives the default one: everything false and no perform.
TextTarget focusedTextTarget() {
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        return {!line->isReadOnly(), line->hasSelectedText(), !line->text().isEmpty(),
                line->isUndoAvailable(), [line](EditAction a) {
                    switch (a) {
                    case EditAction::Undo: line->undo(); break;
                    case EditAction::Cut: line->cut(); break;
                    case EditAction::Copy: line->copy(); break;
                    case EditAction::Paste: line->paste(); break;
                    // del() removes the selection, or the character after the cursor when there is
                    // none; applies() lets Clear through only with a selection.
                    case EditAction::Clear: line->del(); break;
                    case EditAction::SelectAll: line->selectAll(); break;
                    case EditAction::None: break;
                    }
                }};
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        return {!plain->isReadOnly(), plain->textCursor().hasSelection(),
                !plain->document()->isEmpty(), plain->document()->isUndoAvailable(),
                [plain](EditAction a) {
                    switch (a) {
                    case EditAction::Undo: plain->undo(); break;
                    case EditAction::Cut: plain->cut(); break;
                    case EditAction::Copy: plain->copy(); break;
                    case EditAction::Paste: plain->paste(); break;
                    case EditAction::Clear: plain->textCursor().removeSelectedText(); break;
                    case EditAction::SelectAll: plain->selectAll(); break;
                    case EditAction::None: break;
                    }
                }};
    }
    return {};
}

// Copy needs only a selection, so it works in read-only controls; Paste reads the clipboard on
// every call, so it follows the clipboard as it is at that moment.
bool applies(EditAction action, const TextTarget &t) {
    switch (action) {
    case EditAction::Undo: return t.editable && t.canUndo;
    case EditAction::Cut:
    case EditAction::Clear: return t.editable && t.hasSelection;
    case EditAction::Copy: return t.hasSelection;
    case EditAction::Paste:
        return t.editable && !QApplication::clipboard()->text().isEmpty();
    case EditAction::SelectAll: return t.hasText;
    case EditAction::None: return true;
    }
    // Reached only by a value outside the enumerators, since the switch covers them all.
    return true;
}

// Text "-" makes a separator; an item with children becomes a submenu filled recursively, and its
// own name, shortcut and actions are not applied.
void addItems(QMenu *menu, const MenuItem &parent) {
    for (int32_t i = 0; i < parent.Count(); ++i) {
        const Ref<MenuItem> item = parent.Item(i);
        if (item->Text() == "-") {
            menu->addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            addItems(menu->addMenu(toQString(item->Text())), *item);
            continue;
        }
        QAction *action = menu->addAction(toQString(item->Text()));
        action->setObjectName(toQString(item->Name()));
        if (item->KeyboardShortcut())
            action->setShortcut(QKeySequence(toQString(toolkitShortcut(*item->KeyboardShortcut()))));
        const EditAction edit = editActionOf(item->Name());
        // Quitting takes precedence: an item that quits never gets an edit action, whatever its
        // name.
        if (item->quitsApplication()) {
            action->setMenuRole(QAction::QuitRole);
            QObject::connect(action, &QAction::triggered, action, [] { Quit(); });
        } else if (edit != EditAction::None) {
            // Focus and applicability are checked again when triggered, so a shortcut pressed
            // while the action does not apply does nothing, even if the item shows enabled.
            QObject::connect(action, &QAction::triggered, action, [edit] {
                const TextTarget target = focusedTextTarget();
                if (target.perform && applies(edit, target))
                    target.perform(edit);
            });
            // Enabling is refreshed only as the menu opens; without AutoEnable the item stays
            // enabled and relies on the check at trigger time.
            if (item->AutoEnable())
                QObject::connect(menu, &QMenu::aboutToShow, action, [action, edit] {
                    action->setEnabled(applies(edit, focusedTextTarget()));
                });
        }
    }
}

}  // namespace

// Every "Cmd+" is replaced: "Cmd+Shift+Cmd+X" becomes "Ctrl+Shift+Ctrl+X". The search goes on from
// the replacement, which cannot match again.
std::string toolkitShortcut(std::string_view shortcut) {
    std::string text(shortcut);
    const std::string command = "Cmd+";
    for (size_t at = text.find(command); at != std::string::npos; at = text.find(command, at))
        text.replace(at, command.size(), "Ctrl+");
    return text;
}

// Each top-level item becomes a menu even when it has no children, named after the item's Name.
QMenuBar *buildMenuBar(const MenuBar &bar) {
    auto *menuBar = new QMenuBar;
    for (int32_t i = 0; i < bar.Count(); ++i) {
        const Ref<MenuItem> top = bar.Item(i);
        QMenu *menu = menuBar->addMenu(toQString(top->Text()));
        menu->setObjectName(toQString(top->Name()));
        addItems(menu, *top);
    }
    return menuBar;
}

}  // namespace framework
