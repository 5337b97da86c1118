// Source paths that name no file (relative, unset, an unterminated quote): every step answers
// with its own message or shows nothing, none raises, and none reads or writes a file of the
// folder the program was started from.
#include "appfixture.h"
#include "tempfolder.h"

#include <filesystem>
#include <set>

#include <unistd.h>

namespace kelvaro::testing {
namespace {

using framework::Canvas;

class WrongPathTest : public AppTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Pictures that a path taken from the working folder would find.
        const auto picture = framework::Picture::New(8, 6, 32);
        for (const char *name : {"R.jpg", "L.jpg", "xR.jpg", "xL.jpg"})
            ASSERT_TRUE(framework::FolderItem(folder / name).SaveAsJPEG(picture));
        ASSERT_TRUE(getcwd(before, sizeof before));
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
        listing = entries();
    }
    void TearDown() override {
        EXPECT_EQ(entries(), listing) << "a step wrote into the working folder";
        EXPECT_EQ(chdir(before), 0);
        AppTest::TearDown();
    }
    std::set<std::string> entries() {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
            names.insert(entry.path().filename());
        return names;
    }

    kelvarotest::TempFolder folder;
    char before[4096] = {};
    std::set<std::string> listing;
};

// Such a path names no file, so the message says so rather than to run exiftool first.
const char *const unreadable = "These pictures could not be read:";

TEST_P(WrongPathTest, layoutsSayThePicturesCannotBeRead) {
    Window1 &w = mainWindow();
    w.bildpfad1 = w.bildpfad2 = GetParam();
    ASSERT_NO_THROW(w.process2());
    ASSERT_NO_THROW(w.process());
    ASSERT_EQ(dialogs->messages.size(), 2u);
    for (const std::string &message : dialogs->messages) {
        EXPECT_TRUE(message.starts_with(unreadable)) << message;
        EXPECT_NE(message.find("R.jpg is not a file name"), std::string::npos) << message;
    }
    EXPECT_EQ(w.Pprogress, 0);
    EXPECT_FALSE(w.control<Canvas>("Canvas1")->Backdrop());
}

TEST_P(WrongPathTest, completionShowsNoPictureOfTheWorkingFolder) {
    Window1 &w = mainWindow();
    w.bildpfad1 = GetParam();
    w.bildpfad2 = "";
    w.Rprogress = 1;
    ASSERT_NO_THROW(w.CmdComplete());
    for (const char *canvas : {"Canvas1", "Canvas2", "Canvas3", "Canvas4"})
        EXPECT_FALSE(w.control<Canvas>(canvas)->Backdrop()) << canvas;
    EXPECT_EQ(w.Rprogress, 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, WrongPathTest,
                         ::testing::Values("x.mpo", "''", "./x.mpo", "/nowhere/it's.mpo",
                                           "\"/nowhere/x.mpo"),
                         [](const auto &info) { return "path" + std::to_string(info.index); });

}  // namespace
}  // namespace kelvaro::testing
