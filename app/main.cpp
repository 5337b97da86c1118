// The program's entry: it reads no arguments; the runtime's end gives the exit status.
#include "app.h"

#include "framework/application.h"
#include "framework/eventloop.h"

int main() {
    framework::SetApplicationName("Kelvaro");
    framework::RuntimeInit();
    kelvaro::Main();
    kelvaro::Finalize();
    return framework::RuntimeExit();
}
