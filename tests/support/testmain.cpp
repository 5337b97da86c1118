// The main of every suite: the runtime is started once, on the offscreen platform unless the
// environment names another, before any test makes a window or a picture.
#include "framework/eventloop.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    framework::RuntimeInit();
    const int status = RUN_ALL_TESTS();
    framework::RuntimeExit();
    return status;
}
