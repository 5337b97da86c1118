// Start-up and shut-down, in the order the program relies on: the plug-ins' classes are known
// before their members are bound, and the file types are registered before the main window
// exists, since its controls accept drops of "image/mpo" when they open.
#include "app.h"

#include "extractionrun.h"
#include "filetypes1.h"
#include "menubar1.h"
#include "pluginbinding.h"
#include "window1.h"

#include "framework/eventloop.h"
#include "framework/pluginhost.h"
#include "framework/shell.h"
#include "framework/window.h"

namespace kelvaro {

void Main() {
    framework::RuntimeWhenDisplayLost(EndWork);
    try {
        framework::RunFrameworkInitialization(Startup);
        framework::RuntimeRun();
    } catch (const std::exception &e) {
        framework::UnhandledException(e);
    }
}

void Startup() {
    framework::RuntimeInitExternalClasses();
    InitPluginEntrypoints();
    InitFileTypes();
    NewAppInstance();
    MakeDefaultView();
}

void InitFileTypes() { FileTypes1::Initialize(); }

void NewAppInstance() {
    auto app = framework::make<App>();
    app->setMenuBar(implicit::MenuBar1());
    framework::RuntimeRegisterAppObject(app);
}

void MakeDefaultView() { implicit::Window1(); }

void EndWork() {
    // The commands end first, so that no file an extraction looks at is still being written.
    framework::RuntimeEndChildProcesses();
    ExtractionRun::endAll();
}

void Finalize() {
    EndWork();
    framework::RuntimeReleaseWindowLists();
    implicit::releaseMenuBar1();
    FileTypes1::Finalize();
}

}  // namespace kelvaro
