// FolderItem: names and parents of paths, children, URLs, what exists, and GetFolderItem.
#include "framework/folderitem.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace framework;
using kelvarotest::TempFolder;

namespace {

// Answers an empty string if getcwd fails, for example when the path is longer than the buffer.
std::string workingFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(FolderItem, NamesAndParentsOfPaths) {
    struct Case {
        std::string given, path, name;
        std::optional<std::string> parent;
    };
    const std::string here = workingFolder();
    // The cases cover a trailing slash being dropped, repeated slashes collapsing to the root, the
    // root naming itself "/" and having no parent, non-UTF-8 bytes kept as they are, and a
    // relative path made absolute against the working folder.
    const Case cases[] = {
        {"/a/b/c.jpg", "/a/b/c.jpg", "c.jpg", "/a/b"},
        {"/a/b/", "/a/b", "b", "/a"},
        {"/a", "/a", "a", "/"},
        {"/", "/", "/", std::nullopt},
        {"///", "/", "/", std::nullopt},
        {"/a b/\xFF\xFE", "/a b/\xFF\xFE", "\xFF\xFE", "/a b"},
        {"pictures/x.mpo", here + "/pictures/x.mpo", "x.mpo", here + "/pictures"},
    };
    for (const Case &c : cases) {
        const FolderItem item(c.given);
        EXPECT_EQ(item.NativePath(), c.path) << c.given;
        EXPECT_EQ(item.Name(), c.name) << c.given;
        const auto parent = item.Parent();
        if (c.parent) {
            // A missing parent is compared as "(nil)", so it shows up as a mismatch rather than as
            // a null dereference.
            EXPECT_EQ(parent ? parent->NativePath() : "(nil)", *c.parent) << c.given;
        } else {
            EXPECT_FALSE(parent) << c.given;
        }
    }
}

TEST(FolderItem, ChildOfAValidNameOnly) {
    const FolderItem folder("/photos");
    EXPECT_EQ(folder.Child("left.jpg")->NativePath(), "/photos/left.jpg");
    // Joining onto the root puts in a single slash, giving "/tmp" and not "//tmp".
    EXPECT_EQ(FolderItem("/").Child("tmp")->NativePath(), "/tmp");
    // Only the exact names "." and ".." are refused; a name that merely begins with dots is a
    // valid child.
    EXPECT_EQ(folder.Child("..x")->NativePath(), "/photos/..x");
    // The empty name, the dot names, any name containing a slash, and one with an embedded NUL
    // (given as three bytes) all give no child.
    const std::string_view refused[] = {"", ".", "..", "a/b", "/", std::string_view("a\0b", 3)};
    for (const auto name : refused)
        EXPECT_FALSE(folder.Child(name)) << "\"" << name << "\"";
}

TEST(FolderItem, URLPathPercentEncodesAllButUnreservedBytesAndSlashes) {
    // Letters, digits, "-", "_", ".", "~" and slashes are kept as they are; every other byte
    // becomes %XX in uppercase hex, one escape per byte, so a two-byte UTF-8 letter becomes two
    // escapes.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/tmp/a-b_c.d~e/F9", "file:///tmp/a-b_c.d~e/F9"},
        {"/tmp/a b", "file:///tmp/a%20b"},
        {"/%?#&+;=", "file:///%25%3F%23%26%2B%3B%3D"},
        {"/\xC3\xA4", "file:///%C3%A4"},
        {"/\xFF\n", "file:///%FF%0A"},
    };
    for (const auto &[path, url] : cases)
        EXPECT_EQ(FolderItem(std::string(path)).URLPath(), url);
}

TEST(FolderItem, ExistsAndDirectoryAskTheSystem) {
    TempFolder folder;
    kelvarotest::writeFile(folder / "file", "x");
    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);
    // Symlink targets are relative to the link's own folder, so "link" resolves to "sub" while
    // "dangling" points at nothing.
    ASSERT_EQ(symlink("nowhere", (folder / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("sub", (folder / "link").c_str()), 0);
    struct Case {
        const char *name;
        bool exists, directory;
    };
    const Case cases[] = {
        {"file", true, false},
        {"sub", true, true},
        {"link", true, true},
        {"missing", false, false},
        {"dangling", false, false},
    };
    for (const Case &c : cases) {
        const FolderItem item(folder / c.name);
        EXPECT_EQ(item.Exists(), c.exists) << c.name;
        EXPECT_EQ(item.Directory(), c.directory) << c.name;
    }
}

TEST(GetFolderItem, NativePathIsTakenAsItsBytes) {
    // Native mode keeps backslashes and quotes as literal bytes of the path.
    const auto item = GetFolderItem("/tmp/a\\ 'b'", PathModeNative);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->NativePath(), "/tmp/a\\ 'b'");
}

TEST(GetFolderItem, NilForAnEmptyPathOrAnUnknownMode) {
    EXPECT_FALSE(GetFolderItem("", PathModeNative));
    EXPECT_FALSE(GetFolderItem("", PathModeShell));
    // Mode values other than the two named constants give nil, whether above them or negative.
    EXPECT_FALSE(GetFolderItem("/tmp", 2));
    EXPECT_FALSE(GetFolderItem("/tmp", -1));
}

// A step that derives a name from an unset path ("" + "R.jpg") must not find a file of that name
// in whatever folder the program was started from.
TEST(GetFolderItem, NilForARelativePathInEitherMode) {
    TempFolder folder;
    kelvarotest::writeFile(folder / "R.jpg", "x");
    const std::string before = workingFolder();
    // Enters a folder that holds R.jpg, so that any lookup made relative to the working folder
    // would find a file.
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    for (const char *path : {"R.jpg", "./R.jpg", "sub/R.jpg", "~/R.jpg", "."})
        for (const int32_t mode : {PathModeNative, PathModeShell})
            EXPECT_FALSE(GetFolderItem(path, mode)) << path << " in mode " << mode;
    // Shell mode removes the quotes, but what is left is still relative and so still gives nil.
    EXPECT_FALSE(GetFolderItem("''R.jpg", PathModeShell));
    ASSERT_EQ(chdir(before.c_str()), 0);
    // Runs after the working folder is restored; shell mode unquotes '/'tmp into the absolute path
    // /tmp, which is accepted.
    EXPECT_EQ(GetFolderItem("'/'tmp", PathModeShell)->NativePath(), "/tmp");
}

}  // namespace
