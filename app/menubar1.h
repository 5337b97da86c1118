// The menu bar: File (Quit) and Edit (Undo, Cut, Copy, Paste, Clear, Select All). One shared
// instance serves the application object and every window.
#pragma once

#include "framework/menu.h"

namespace kelvaro {

class MenuBar1 : public framework::MenuBar {
public:
    // Builds the File menu, then the Edit menu.
    void Constructor();
    void Untitled1();
    void Untitled2();
};

namespace implicit {
// The shared instance, made with its menus on the first request.
framework::Ref<kelvaro::MenuBar1> MenuBar1();
// Drops the module's reference (at shut-down).
void releaseMenuBar1();
}  // namespace implicit

}  // namespace kelvaro
