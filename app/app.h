// The application object and the program's start-up and shut-down.
#pragma once

#include "framework/application.h"

namespace kelvaro {

// The application class: the framework's Application as it is.
class App : public framework::Application {};

// The program's run: hands Startup to the framework and runs the event loop; an exception that
// escapes either goes to the framework's unhandled-exception report. A run whose display is lost
// ends with EndWork.
void Main();
// The framework's start-up callback: plug-in classes and their members, file types,
// application object, main window.
void Startup();
void InitFileTypes();
void NewAppInstance();
void MakeDefaultView();
// Ends the commands still running and cleans up what their extractions leave unfinished.
void EndWork();
// At shut-down: EndWork, then releases the module-level objects: the framework's window lists,
// the menu bar, the file types.
void Finalize();

}  // namespace kelvaro
