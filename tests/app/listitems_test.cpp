// Reading the drop list: which lines are handed over, which are skipped and how the message
// names them, and which dropped names can stand as a line at all.
#include "tempfolder.h"

#include "listitems.h"

#include "framework/folderitem.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace kelvaro::testing {
namespace {

const std::string CR = "\r";

class ListItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *name : {"a.mpo", "b.MPO", "My", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 "
                                 "\xE7\xAB\x8B\xE4\xBD\x93.mpo", "k;touch INJECTED;.mpo",
                                 "it's.mpo", "$(touch x) `y` & z.mpo"})
            kelvarotest::writeFile(folder / name, "mpo");
        std::filesystem::create_directory(folder / "dir.mpo");
        mkfifo((folder / "pipe.mpo").c_str(), 0644);
        symlink((folder / "a.mpo").c_str(), (folder / "link.mpo").c_str());
    }
    std::string shell(const std::string &name) {
        return framework::make<framework::FolderItem>(folder / name)->ShellPath();
    }
    kelvarotest::TempFolder folder;
};

TEST_F(ListItemsTest, aLineIsHandedOverOnlyWhenItNamesAPlainFileAsADropWritesIt) {
    struct Case {
        std::string line;
        const char *reason;  // nullptr: handed over
    };
    const char *notWritten = "not a path written as a dropped file's path is";
    const Case cases[] = {
        {shell("a.mpo"), nullptr},
        {shell("b.MPO"), nullptr},
        {shell("Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE7\xAB\x8B\xE4\xBD\x93.mpo"), nullptr},
        {shell("k;touch INJECTED;.mpo"), nullptr},
        {shell("it's.mpo"), nullptr},
        {shell("$(touch x) `y` & z.mpo"), nullptr},
        {shell("link.mpo"), nullptr},
        {"", nullptr},  // the step itself says that no file is chosen
        {folder / "My Pictures/x.mpo", notWritten},
        {folder / "k;touch INJECTED;.mpo", notWritten},
        {folder / "it's.mpo", notWritten},
        {folder / "$(touch x) `y` & z.mpo", notWritten},
        {'\'' + folder / "a.mpo" + "'", notWritten},
        {"file://" + folder / "a.mpo", notWritten},
        {"a.mpo", notWritten},
        {"~/a.mpo", notWritten},
        {shell("dir.mpo") + "/", notWritten},
        {shell("a.mpo") + " ", notWritten},
        {shell("a.mpo") + std::string("\\\0x", 3), notWritten},
        {shell("dir.mpo"), "a folder, not a file"},
        {shell("pipe.mpo"), "not a plain file"},
        {shell("missing.mpo"), "no such file"},
    };
    for (const Case &c : cases) {
        ListItems items(c.line + CR, 1);
        ASSERT_EQ(items.size(), 1u) << c.line;
        const auto item = items.item(0);
        if (!c.reason) {
            EXPECT_EQ(item, std::vector<std::string>{c.line}) << c.line;
            EXPECT_EQ(items.skippedMessage(), "") << c.line;
        } else {
            EXPECT_FALSE(item) << c.line;
            EXPECT_NE(items.skippedMessage().find("\n" + c.line + ": " + c.reason),
                      std::string::npos)
                << items.skippedMessage();
        }
    }
}

TEST_F(ListItemsTest, aPairIsSkippedWholeAndOneMessageNamesEverySkippedLine) {
    const std::string typed = folder / "My Pictures/x.mpo";
    ListItems items(shell("a.mpo") + CR + typed + CR + shell("b.MPO") + CR + shell("a.mpo") + CR +
                        shell("dir.mpo") + CR + "" + CR,
                    2);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items.item(0));
    EXPECT_EQ(items.item(1), (std::vector<std::string>{shell("b.MPO"), shell("a.mpo")}));
    EXPECT_FALSE(items.item(2));
    EXPECT_EQ(items.skippedMessage(),
              "These lines of the list were skipped:\n" + shell("a.mpo") +
                  ": the other file of its pair was skipped\n" + typed +
                  ": not a path written as a dropped file's path is\n" + shell("dir.mpo") +
                  ": a folder, not a file\n(an empty line): the other file of its pair was "
                  "skipped\n\nA path begins with / and has a \\ before each blank, quote or sign "
                  "such as ; & $ in it. Dropping the files onto the list writes them so.");
}

// Files that no item holds are named with why: the last of an odd number of photoscope files,
// and a last line typed without its line break (with, in photoscope, the line it would pair).
TEST_F(ListItemsTest, filesThatNoItemHoldsAreNamed) {
    const std::string a = shell("a.mpo"), b = shell("b.MPO");
    const std::string header = "These lines of the list were skipped:\n";
    const std::string noPartner = ": no second file to make a pair with";
    const std::string unended = ": not used, since the list's last line has no line break at its end";
    const struct {
        std::string list;
        size_t linesPerItem;
        std::string message;
    } cases[] = {
        {a + CR + b + CR + a + CR, 2, header + a + noPartner},
        {a + CR + b + CR + a + CR + b, 2, header + a + unended + "\n" + b + unended},
        {a + CR + b + CR + a, 2, header + a + unended},
        {a + CR + b, 1, header + b + unended},
        {a + CR + b + CR + CR + CR, 2, ""},
        {a + CR + b + CR, 2, ""},
        {a + CR, 1, ""},
    };
    for (const auto &c : cases) {
        ListItems items(c.list, c.linesPerItem);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_TRUE(items.item(i)) << c.list << " item " << i;
        EXPECT_EQ(items.skippedMessage(), c.message) << c.list;
    }
}

TEST(ListLine, holdsNamesThatTheFieldKeepsAsTheyAre) {
    const std::pair<std::string_view, bool> cases[] = {
        {"/p/plain.mpo", true},
        {"/p/Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE7\xAB\x8B\xE4\xBD\x93 \xF0\x9F\x93\xB7.mpo", true},
        {"/p/new'\n'line.mpo", false},
        {"/p/carriage\\\rreturn.mpo", false},
        {"/p/\xFF\xFE.mpo", false},
        {"/p/lone\x80.mpo", false},
        {"/p/cut\xE2\x82", false},
        {"/p/overlong\xC0\xAF", false},
        {"/p/surrogate\xED\xA0\x80", false},
        {"/p/past\xF4\x90\x80\x80", false},
        {"/p/no-break\xC2\xA0space.mpo", false},
        {"/p/line\xE2\x80\xA8separator.mpo", false},
        {"/p/paragraph\xE2\x80\xA9separator.mpo", false},
        {"/p/frame\xEF\xB7\x91mark.mpo", false},
        {"/p/narrow\xE2\x80\xAFno-break.mpo", true},
    };
    for (const auto &[path, fits] : cases)
        EXPECT_EQ(fitsTheList(path), fits) << path;
}

}  // namespace
}  // namespace kelvaro::testing
