// What the program's tests share: an application object whose executable lies in a given bundle
// (the built one by default), and a fresh main window.
#pragma once

#include "filetypes1.h"
#include "window1.h"

#include "framework/application.h"
#include "framework/dialogs.h"
#include "framework/folderitem.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvaro::testing {

class BundleApp : public framework::Application {
public:
    explicit BundleApp(std::string executable) : executable_(std::move(executable)) {}
    framework::Ref<framework::FolderItem> ExecutableFile() const override {
        return framework::make<framework::FolderItem>(executable_);
    }

private:
    std::string executable_;
};

// Registers an application object as if the program ran from bundleDir/bin/kelvaro.
inline void registerAppIn(const std::string &bundleDir) {
    framework::RuntimeRegisterAppObject(
        framework::make<BundleApp>(bundleDir + "/bin/kelvaro"));
}

// Each test gets the built bundle's application object, scripted dialogs, the program's file
// types and, on request, a main window that is closed again at the end.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAppIn(KELVARO_BUNDLE_DIR);
        auto scripted = std::make_unique<framework::ScriptedDialogs>();
        dialogs = scripted.get();
        framework::setDialogProvider(std::move(scripted));
        FileTypes1::Initialize();
    }
    void TearDown() override {
        if (window)
            window->Close();
        window.reset();
        framework::RuntimeRegisterAppObject(nullptr);
        FileTypes1::Finalize();
    }
    Window1 &mainWindow() {
        if (!window)
            window = implicit::Window1();
        return *window;
    }

    framework::ScriptedDialogs *dialogs = nullptr;
    framework::Ref<Window1> window;
};

}  // namespace kelvaro::testing
