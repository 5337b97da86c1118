// The application object: one per run, registered at start-up, with the menu bar that windows
// without one of their own show.
#pragma once

#include "framework/folderitem.h"
#include "framework/menu.h"
#include "framework/object.h"

#include <string>

namespace framework {

class Application : public Object {
public:
    const Ref<framework::MenuBar> &MenuBar() const { return menuBar_; }
    void setMenuBar(Ref<framework::MenuBar> bar) { menuBar_ = std::move(bar); }
    // The program's executable file.
    virtual Ref<FolderItem> ExecutableFile() const;

private:
    Ref<framework::MenuBar> menuBar_;
};

// The program's name, as the runtime's reports and the window system show it. The program sets
// it at start-up, before RuntimeInit; until then it is the executable's file name.
void SetApplicationName(std::string name);
std::string ApplicationName();

// Makes app the application object; the framework holds it until the runtime ends.
void RuntimeRegisterAppObject(Ref<Application> app);
// The registered application object, or nil.
Ref<Application> App();

}  // namespace framework
