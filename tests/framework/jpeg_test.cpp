// JPEG through the framework: a photo-sized round trip, and saves that fail without harming the
// file that was there before.
#include "framework/eventloop.h"
#include "framework/folderitem.h"
#include "framework/picture.h"
#include "rownames.h"
#include "samplepictures.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace framework;
using kelvarotest::TempFolder;

namespace {

// Every path in these tests is given in native form.
Ref<FolderItem> item(const std::string &path) { return GetFolderItem(path, PathModeNative); }

// Gives the absolute difference of the byte at shift: 16 for red, 8 for green, 0 for blue.
int channelDifference(uint32_t a, uint32_t b, int shift) {
    return std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
}

// A 2592 by 1944 photoLike picture must come back the same size, with every pixel opaque and
// within tolerance in each channel.
TEST(Jpeg, PhotoSizedPictureSurvivesARoundTrip) {
    constexpr int32_t width = 2592, height = 1944;
    // Quality 90 with 4:2:0: the fine texture and the noise cost a few levels, never more.
    constexpr int tolerance = 16;
    // This bounds the average over all 3 × 5,038,848 channel differences. It catches a small shift
    // everywhere that the per-pixel bound would let through.
    constexpr double meanTolerance = 2.5;
    const auto original = kelvarotest::photoLike(width, height);
    TempFolder folder;
    const auto file = item(folder / "photo.jpg");
    ASSERT_TRUE(file->SaveAsJPEG(original));
    const auto decoded = file->OpenAsPicture();
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->Width(), width);
    ASSERT_EQ(decoded->Height(), height);

    std::ostringstream differing;
    int reported = 0;
    int64_t outside = 0;
    double total = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t a = original->row(y)[x];
            const uint32_t b = decoded->row(y)[x];
            const int red = channelDifference(a, b, 16);
            const int green = channelDifference(a, b, 8);
            const int blue = channelDifference(a, b, 0);
            total += red + green + blue;
            if (std::max({red, green, blue}) > tolerance || b >> 24 != 0xFF) {
                ++outside;
                // reported only limits the printed examples to five, while outside counts every
                // failing pixel.
                if (reported++ < 5)
                    differing << "\n  (" << x << ", " << y << "): wrote " << std::hex << a
                              << ", read " << b << std::dec;
            }
        }
    }
    EXPECT_EQ(outside, 0) << outside << " pixels are not opaque or differ by more than "
                          << tolerance << ":" << differing.str();
    EXPECT_LT(total / (3.0 * width * height), meanTolerance);
}

// A name whose bytes are not valid UTF-8 must be written and opened byte for byte.
TEST(Jpeg, NameThatIsNotUtf8SavesAndOpens) {
    TempFolder folder;
    const auto file = item(folder / "\xFF\xFE print.jpg");
    ASSERT_TRUE(file->SaveAsJPEG(kelvarotest::photoLike(64, 48)));
    // The folder must hold exactly that one entry, which shows the name was not re-encoded and no
    // temporary file remains.
    EXPECT_EQ(kelvarotest::entriesOf(folder.path()),
              std::vector<std::string>{"\xFF\xFE print.jpg"});
    const auto decoded = file->OpenAsPicture();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Width(), 64);
}

// Sets the process-wide umask for the scope and restores the previous mask on destruction.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : previous_(umask(mask)) {}
    ~UmaskScope() { umask(previous_); }

private:
    mode_t previous_;
};

// The earlier file is replaced, but its mode is not kept. Under umask 027 the result must be 0640,
// which is 0666 with 027 masked out, as for a new file.
TEST(Jpeg, SaveReplacesTheEarlierFileWithTheModeOfANewFile) {
    TempFolder folder;
    const std::string path = folder / "print.jpg";
    kelvarotest::writeFile(path, "the earlier print");
    {
        UmaskScope mask(027);
        ASSERT_TRUE(item(path)->SaveAsJPEG(kelvarotest::photoLike(64, 48)));
    }
    // The single entry shows that no temporary file was left beside the replaced one.
    EXPECT_EQ(kelvarotest::entriesOf(folder.path()), std::vector<std::string>{"print.jpg"});
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(Picture::Open(item(path)));
}

TEST(Jpeg, SaveOfNilRaises) {
    TempFolder folder;
    EXPECT_THROW(item(folder / "x.jpg")->SaveAsJPEG(nullptr), NilObjectException);
}

// Runs fn as a user that folder permissions apply to: root ignores them, so as root fn runs in a
// child process that has given up root.
bool withoutRootPrivileges(const std::function<bool()> &fn) {
    if (geteuid() != 0)
        return fn();
    // In the child, supplementary groups go first, then the group, then the user, because once the
    // user is no longer root the groups cannot be changed. Exit code 2 marks a failure to drop
    // privileges.
    const pid_t child = fork();
    if (child == 0) {
        const uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
            setresuid(nobody, nobody, nobody) != 0)
            _exit(2);
        // _exit skips atexit handlers and stdio flushing inherited from the parent. Exit code 1
        // stands for true and 0 for false.
        _exit(fn() ? 1 : 0);
    }
    int status = 0;
    // A failed fork or wait, a signal, or code 2 throws, so a crashed child cannot pass as the
    // expected false.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) > 1)
        throw std::runtime_error("the unprivileged save did not run");
    return WEXITSTATUS(status) == 1;
}

// Writes beyond this many bytes fail with EFBIG while it is in force (SIGXFSZ ignored).
class FileSizeLimit {
public:
    // SIGXFSZ is ignored so that crossing the limit makes writes fail with EFBIG instead of ending
    // the process. Only the soft limit is lowered, and the destructor restores both.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
};

struct FailingSave {
    const char *label;
    // Prepares the folder; the save then goes to folder/print.jpg.
    void (*prepare)(const TempFolder &folder);
    // Runs the save, with whatever it takes to make it fail.
    bool (*save)(const std::string &path, const Ref<Picture> &picture, Meanwhile meanwhile);
};

bool plainSave(const std::string &path, const Ref<Picture> &picture, Meanwhile meanwhile) {
    return item(path)->SaveAsJPEG(picture, meanwhile);
}

// Each row makes a save of a 320 by 240 picture fail at a different point, and expects the folder
// to be left as it was.
const FailingSave failingSaves[] = {
    {"into a read-only folder",
     [](const TempFolder &folder) {
         // The earlier print is kept by the prepare step so that its content can be checked after
         // the failed save.
         kelvarotest::writeFile(folder / "print.jpg", "the earlier print");
         // The folder above must let an unprivileged user reach this one.
         ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
     },
     [](const std::string &path, const Ref<Picture> &picture, Meanwhile meanwhile) {
         // Root would ignore the folder's 0555 mode, so this save runs unprivileged.
         return withoutRootPrivileges([&] { return item(path)->SaveAsJPEG(picture, meanwhile); });
     }},
    {"onto a folder of that name",
     [](const TempFolder &folder) {
         // A directory, not empty, stands where the file should go, so replacing it must fail.
         ASSERT_EQ(mkdir((folder / "print.jpg").c_str(), 0755), 0);
         kelvarotest::writeFile(folder / "print.jpg" + "/inside", "kept");
     },
     plainSave},
    {"when the disk takes only part of the file",
     [](const TempFolder &folder) {
         kelvarotest::writeFile(folder / "print.jpg", "the earlier print");
     },
     [](const std::string &path, const Ref<Picture> &picture, Meanwhile meanwhile) {
         // The limit is process-wide and ends with this lambda, so it covers only the save.
         FileSizeLimit limit(4096);
         return item(path)->SaveAsJPEG(picture, meanwhile);
     }},
    {"into a folder that does not exist",
     [](const TempFolder &folder) { ASSERT_EQ(rmdir(folder.path().c_str()), 0); },
     plainSave},
};

// Lets gtest print a row by its label.
void PrintTo(const FailingSave &save, std::ostream *os) { *os << save.label; }

class FailedSave : public testing::TestWithParam<FailingSave> {
protected:
    void expectFalseAndTheFolderAsItWas(Meanwhile meanwhile);
};

void FailedSave::expectFalseAndTheFolderAsItWas(Meanwhile meanwhile) {
    TempFolder folder;
    // Gives the temporary folder a known mode before prepare may change it.
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    GetParam().prepare(folder);
    // One row removes the folder itself. Then nothing can be listed, and only the false result is
    // checked.
    const bool folderExists = access(folder.path().c_str(), F_OK) == 0;
    const std::vector<std::string> before =
        folderExists ? kelvarotest::entriesOf(folder.path()) : std::vector<std::string>{};
    // Earlier content is kept only for a regular file. For a directory or a missing file it stays
    // empty, and the content check below is skipped.
    const std::string earlier = folderExists && !item(folder / "print.jpg")->Directory() &&
                                        item(folder / "print.jpg")->Exists()
                                    ? kelvarotest::readFile(folder / "print.jpg")
                                    : std::string();

    EXPECT_FALSE(
        GetParam().save(folder / "print.jpg", kelvarotest::photoLike(320, 240), meanwhile));

    if (!folderExists)
        return;
    // A leftover temporary file, or a removed entry, makes the listing differ from the one taken
    // before the save.
    EXPECT_EQ(kelvarotest::entriesOf(folder.path()), before) << "a temporary file was left behind";
    if (!earlier.empty()) {
        EXPECT_EQ(kelvarotest::readFile(folder / "print.jpg"), earlier);
    }
}

TEST_P(FailedSave, ReturnsFalseAndLeavesTheFolderAsItWas) {
    // Here the save runs without answering events.
    expectFalseAndTheFolderAsItWas(Meanwhile::HoldEvents);
}

// There the file is written on a helper thread while the main thread answers events.
TEST_P(FailedSave, ReturnsFalseAndLeavesTheFolderAsItWasWhileAnsweringEvents) {
    expectFalseAndTheFolderAsItWas(Meanwhile::AnswerEvents);
}

INSTANTIATE_TEST_SUITE_P(Saves, FailedSave, testing::ValuesIn(failingSaves),
                         kelvarotest::nameOfRow<FailingSave>);

// A failed save and the system's error that its reason must name, one row for each stage of the
// save: the encoder, making the temporary file, writing it, putting it in place.
struct ReasonedSave {
    const char *label;
    void (*prepare)(const TempFolder &folder);
    int32_t width, height;
    // The largest file the save may write; 0 for no limit.
    rlim_t fileSizeLimit;
    int code;
};

void PrintTo(const ReasonedSave &save, std::ostream *os) { *os << save.label; }

void leaveAsItIs(const TempFolder &) {}

// Each row fails at a different stage of the save: the encoder (from width alone), creating the
// file, writing past a 4096-byte limit, and replacing a directory.
const ReasonedSave reasonedSaves[] = {
    {"wider than a JPEG can be", leaveAsItIs, 65501, 1, 0, EFBIG},
    {"into a folder that does not exist",
     [](const TempFolder &folder) { ASSERT_EQ(rmdir(folder.path().c_str()), 0); }, 32, 24, 0,
     ENOENT},
    {"when the disk takes only part of the file", leaveAsItIs, 320, 240, 4096, EFBIG},
    {"onto a folder of that name",
     [](const TempFolder &folder) { ASSERT_EQ(mkdir((folder / "print.jpg").c_str(), 0755), 0); },
     32, 24, 0, EISDIR},
};

class ReasonOfAFailedSave : public testing::TestWithParam<ReasonedSave> {};

// A failed save must report the errno of the stage that failed, and the target path rather than
// any temporary file's.
TEST_P(ReasonOfAFailedSave, NamesTheSystemsErrorAndTheFile) {
    TempFolder folder;
    GetParam().prepare(folder);
    const std::string path = folder / "print.jpg";
    const Ref<Picture> picture = kelvarotest::photoLike(GetParam().width, GetParam().height);
    ASSERT_TRUE(picture);
    std::optional<FileError> failure;
    {
        // The limit exists only when the row sets one, and it is lifted when this scope ends,
        // before the checks run.
        std::optional<FileSizeLimit> limit;
        if (GetParam().fileSizeLimit > 0)
            limit.emplace(GetParam().fileSizeLimit);
        failure = item(path)->trySaveAsJPEG(picture);
    }
    ASSERT_TRUE(failure);
    // On a mismatch, the failure's own reason text is printed.
    EXPECT_EQ(failure->code, GetParam().code) << "the reason given: " << failure->reason();
    EXPECT_EQ(failure->path, path);
}

INSTANTIATE_TEST_SUITE_P(Saves, ReasonOfAFailedSave, testing::ValuesIn(reasonedSaves),
                         kelvarotest::nameOfRow<ReasonedSave>);

}  // namespace
