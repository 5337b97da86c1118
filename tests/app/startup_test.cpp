// Start-up and shut-down: the order of the steps and what each leaves behind.
#include "appfixture.h"

#include "app.h"
#include "filetypes1.h"
#include "menubar1.h"

#include "framework/filetype.h"
#include "framework/window.h"

namespace kelvaro::testing {
namespace {

// Startup runs the whole start-up path, and the test reads what each step left in its order: the
// file types first, then the App with its menu bar, then the opened implicit main window.
TEST_F(AppTest, startupRegistersTypesThenAppThenOpensTheMainWindow) {
    Startup();
    const auto types = framework::registeredFileTypes();
    // Exactly three types, in registration order: the index checks below rest on that order.
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].name, "special/any");
    EXPECT_EQ(types[1].name, "image/jpeg");
    EXPECT_EQ(types[1].creator, "prvw");
    EXPECT_EQ(types[1].type, "JPEG");
    EXPECT_EQ(types[1].extensions,
              (std::vector<std::string>{".jfif", ".jpe", ".jpeg", ".jpg"}));
    EXPECT_EQ(types[2].name, "image/mpo");
    // The mpo type matches case-sensitively here: "pair.MPO" matches, "pair.Mpo" does not.
    EXPECT_TRUE(framework::fileTypeMatches("image/mpo", "/photos/pair.MPO"));
    EXPECT_FALSE(framework::fileTypeMatches("image/mpo", "/photos/pair.Mpo"));

    ASSERT_TRUE(dynamicCast<App>(framework::App()));
    EXPECT_EQ(framework::App()->MenuBar(), implicit::MenuBar1());
    // The window is found by its registered name, "Window1.Window1", and kept in the fixture's
    // window member.
    window = dynamicCast<Window1>(framework::GetImplicitWindow("Window1.Window1"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->opened());
    EXPECT_EQ(window->MenuBar(), framework::App()->MenuBar());
    // The drop targets named the type when they opened, which needs it registered by then.
    for (const char *name : {"tpfad1", "PushButton5", "PushButton7", "tpfad2", "dropfeld"}) {
        // Each of the five drop targets must name only "image/mpo" and take both picture and text
        // drops.
        const auto control = window->controlByName(name);
        EXPECT_EQ(control->acceptedFileTypes(), std::vector<std::string>{"image/mpo"}) << name;
        EXPECT_TRUE(control->acceptsPictureDrops()) << name;
        EXPECT_TRUE(control->acceptsTextDrops()) << name;
    }
}

// Only the types are finalized, so Constructor runs while "image/mpo" is unknown to the framework.
TEST_F(AppTest, mainWindowCannotOpenBeforeTheMpoTypeIsRegistered) {
    // Its drop targets would name a type the framework does not know.
    FileTypes1::Finalize();
    auto w = framework::make<Window1>();
    w->Constructor();
    // Five messages, as many as the drop targets listed in the first test; the first must name the
    // unknown type.
    EXPECT_EQ(dialogs->messages.size(), 5u);
    EXPECT_NE(dialogs->messages[0].find("image/mpo"), std::string::npos);
    w->Close();
}

TEST_F(AppTest, finalizeLetsGoOfWindowsMenuBarAndTypesInThatOrder) {
    Startup();
    // The bar is held in a Ref here so it outlives Finalize; held includes this Ref.
    framework::Ref<framework::MenuBar> bar = implicit::MenuBar1();
    const int32_t held = bar->referenceCount();
    Finalize();
    EXPECT_FALSE(framework::GetImplicitWindow("Window1.Window1"));
    // The count only has to drop, not reach a set value, since this test's own Ref still counts.
    EXPECT_LT(bar->referenceCount(), held);
    EXPECT_TRUE(framework::registeredFileTypes().empty());
    // The static type pointers are cleared as well as the registry.
    EXPECT_FALSE(FileTypes1::pAny);
    EXPECT_FALSE(FileTypes1::pImageMpo);
}

TEST(FileTypes, changingARegisteredTypeWithdrawsItsRegistration) {
    auto type = framework::make<framework::FileType>();
    type->setName("image/mpo");
    type->setExtensions(".mpo");
    // Further down, a bare call to toText is what brings a withdrawn registration back.
    EXPECT_EQ(type->toText(), "image/mpo");
    EXPECT_TRUE(type->registered());
    EXPECT_TRUE(framework::fileTypeMatches("image/mpo", "a.mpo"));
    // The new list still holds ".mpo", yet "a.mpo" stops matching: any change withdraws the whole
    // registration.
    type->setExtensions(".mpo;.MPO");
    EXPECT_FALSE(type->registered());
    EXPECT_FALSE(framework::fileTypeMatches("image/mpo", "a.mpo"));
    (void)type->toText();
    EXPECT_TRUE(framework::fileTypeMatches("image/mpo", "a.MPO"));
    // After the Ref is released "a.mpo" no longer matches, although the extensions include it.
    type.reset();
    EXPECT_FALSE(framework::fileTypeMatches("image/mpo", "a.mpo"));
}

}  // namespace
}  // namespace kelvaro::testing
