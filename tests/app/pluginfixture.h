// Tests that need the plug-ins: the bundle's plug-ins loaded by the runtime and their members
// bound by the program, once per test program, as start-up does.
#pragma once

#include "appfixture.h"

#include "pluginbinding.h"

#include "framework/pluginhost.h"

namespace kelvaro::testing {

class PluginTest : public AppTest {
protected:
    static void SetUpTestSuite() {
        framework::RuntimeInitExternalClasses(std::string(KELVARO_BUNDLE_DIR) + "/plugins");
        InitPluginEntrypoints();
    }
};

}  // namespace kelvaro::testing
