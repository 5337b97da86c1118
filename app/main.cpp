// The program's entry: it reads no arguments; the runtime's end gives the exit status.
#include "app.h"

#include "framework/eventloop.h"

int main() {
    framework::RuntimeInit();
    kelvaro::Main();
    kelvaro::Finalize();
    return framework::RuntimeExit();
}
