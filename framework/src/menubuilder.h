// Builds a window's toolkit menu bar from the framework's menu tree.
#pragma once

#include "framework/menu.h"

class QMenuBar;

namespace framework {

// A new toolkit menu bar (owned by the caller) showing bar's menus and items.
QMenuBar *buildMenuBar(const MenuBar &bar);
// "Cmd+Q" as the toolkit's key text ("Ctrl+Q"); "" for none.
std::string toolkitShortcut(std::string_view shortcut);

}  // namespace framework
