// The two prints, checked by pixels against their sources, and the ways a step can fail.
#include "appfixture.h"
#include "messages.h"
#include "printsources.h"
#include "memorylimit.h"
#include "mpowriter.h"
#include "stretchedpaint.h"
#include "tempfolder.h"
#include "unwritablefolder.h"

#include "framework/eventloop.h"
#include "framework/timer.h"

#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sys/resource.h>

namespace kelvaro::testing {
namespace {

using framework::Canvas;
using framework::Picture;
using framework::Ref;

bool samePixels(const Picture &a, const Picture &b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::memcmp(a.pixels(), b.pixels(), static_cast<size_t>(a.Height()) * a.bytesPerRow()) ==
               0;
}

// A smooth picture that tells its kind by blue and a place by red (x) and green (y), so that a
// pixel of a print shows where it came from, within JPEG's tolerance.
Ref<Picture> gradient(int32_t width, int32_t height, int kind) {
    Ref<Picture> p = Picture::New(width, height, 32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p->row(y)[x] = 0xFF000000u | uint32_t(x * 255 / std::max(1, width - 1)) << 16 |
                           uint32_t(y * 255 / std::max(1, height - 1)) << 8 |
                           uint32_t(30 + 60 * kind);
    return p;
}

int channelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

class LayoutTest : public AppTest {
protected:
    // Writes base + "R.jpg" and base + "L.jpg" for an MPO path in the test folder and answers its
    // shell path; the pictures as read back are kept for comparison.
    std::string source(const std::string &name, int32_t width, int32_t height, int kindR,
                       int kindL) {
        const std::string mpo = folder / (name + ".mpo");
        for (auto [suffix, kind] : {std::pair{"R.jpg", kindR}, std::pair{"L.jpg", kindL}}) {
            auto file = framework::make<framework::FolderItem>(folder / (name + suffix));
            EXPECT_TRUE(file->SaveAsJPEG(gradient(width, height, kind)));
            written[name + suffix] = Picture::Open(file);
        }
        return framework::make<framework::FolderItem>(mpo)->ShellPath();
    }
    // Expects print(px, py) to be source(sx, sy) within tolerance; reports the place otherwise.
    void expectPixel(const Ref<Picture> &print, int32_t px, int32_t py, const Ref<Picture> &source,
                     int32_t sx, int32_t sy, int tolerance = 6) {
        const uint32_t got = print->row(py)[px];
        const uint32_t want = source->row(sy)[sx];
        EXPECT_LE(channelDistance(got, want), tolerance)
            << "print (" << px << "," << py << ") = " << std::hex << got << ", source (" << std::dec
            << sx << "," << sy << ") = " << std::hex << want;
    }
    Ref<Picture> preview() { return mainWindow().control<Canvas>("Canvas5")->Backdrop(); }

    kelvarotest::TempFolder folder;
    std::map<std::string, Ref<Picture>> written;
};

TEST_F(LayoutTest, photoscopePrintOfFourLargePictures) {
    Window1 &w = mainWindow();
    w.bildpfad1 = source("first", 2592, 1944, 0, 1);
    w.bildpfad2 = source("second", 2592, 1944, 2, 3);
    QTest::mouseClick(w.controlByName("PushButton6")->widget(), Qt::LeftButton);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(w.Pprogress, 0);
    EXPECT_FALSE(w.controlByName("ProgressWheel1")->Visible());

    const Ref<Picture> print = preview();
    ASSERT_TRUE(print);
    EXPECT_EQ(print->Width(), 5184);
    EXPECT_EQ(print->Height(), 4195);
    const auto &R1 = written["firstR.jpg"], &L1 = written["firstL.jpg"];
    const auto &R2 = written["secondR.jpg"], &L2 = written["secondL.jpg"];
    // Upper row: L1 then R1, each turned, corners included.
    expectPixel(print, 0, 0, L1, 2591, 1943, 0);
    expectPixel(print, 2591, 1943, L1, 0, 0, 0);
    expectPixel(print, 2591, 0, L1, 0, 1943, 0);
    expectPixel(print, 2592, 0, R1, 2591, 1943, 0);
    expectPixel(print, 5183, 1943, R1, 0, 0, 0);
    expectPixel(print, 4000, 700, R1, 2591 - (4000 - 2592), 1943 - 700, 0);
    // Between the rows: paper.
    for (int32_t y : {1944, 2100, 2250})
        for (int32_t x : {0, 2592, 5183})
            EXPECT_EQ(print->row(y)[x], 0xFFFFFFFFu) << x << "," << y;
    // Lower row from row 2251: R2 then L2, upright, down to the bottom edge.
    expectPixel(print, 0, 2251, R2, 0, 0, 0);
    expectPixel(print, 2591, 4194, R2, 2591, 1943, 0);
    expectPixel(print, 2592, 2251, L2, 0, 0, 0);
    expectPixel(print, 5183, 4194, L2, 2591, 1943, 0);
    // The thumbnails hold the four sources.
    EXPECT_EQ(w.control<Canvas>("Canvas1")->Backdrop()->row(5)[5], R1->row(5)[5]);
    EXPECT_EQ(w.control<Canvas>("Canvas4")->Backdrop()->row(5)[5], L2->row(5)[5]);

    // The saved print is the preview, through JPEG.
    const Ref<Picture> saved =
        Picture::Open(framework::make<framework::FolderItem>(folder / "firstE.jpg"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Width(), 5184);
    EXPECT_EQ(saved->Height(), 4195);
    for (auto [x, y] : {std::pair{100, 100}, {3000, 1000}, {1000, 3000}, {4500, 4000}})
        expectPixel(saved, x, y, print, x, y, 8);
}

TEST_F(LayoutTest, turningAOnePixelPictureCopiesIt) {
    Window1 &w = mainWindow();
    w.bildpfad1 = source("a", 1, 1, 0, 1);
    w.bildpfad2 = source("b", 1, 1, 2, 3);
    w.process();
    const Ref<Picture> print = preview();
    ASSERT_TRUE(print);
    EXPECT_EQ(print->Width(), 2);
    EXPECT_EQ(print->Height(), 2);  // 2.1583 truncated; the lower row starts at row 1
    EXPECT_EQ(print->row(0)[0], written["aL.jpg"]->row(0)[0]);
    EXPECT_EQ(print->row(0)[1], written["aR.jpg"]->row(0)[0]);
    EXPECT_EQ(print->row(1)[0], written["bR.jpg"]->row(0)[0]);
    EXPECT_EQ(print->row(1)[1], written["bL.jpg"]->row(0)[0]);
}

TEST_F(LayoutTest, loreoPrintShowsTheCentralHalvesMagnifiedTwice) {
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    w.bildpfad1 = source("pair", 2592, 1944, 0, 1);
    QTest::mouseClick(w.controlByName("PushButton6")->widget(), Qt::LeftButton);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(w.Pprogress, 0);
    const Ref<Picture> print = preview();
    ASSERT_TRUE(print);
    EXPECT_EQ(print->Width(), 5184);
    EXPECT_EQ(print->Height(), 3888);
    const auto &R = written["pairR.jpg"], &L = written["pairL.jpg"];
    for (int32_t x : {0, 1, 1000, 2590}) {
        for (int32_t y : {0, 1001, 3886}) {
            expectPixel(print, x, y, L, 648 + x / 2, y / 2);
            expectPixel(print, 2592 + x, y, R, 648 + x / 2, y / 2);
        }
    }
    EXPECT_EQ(w.control<Canvas>("Canvas1")->Backdrop()->row(9)[9], L->row(9)[9]);
    EXPECT_EQ(w.control<Canvas>("Canvas2")->Backdrop()->row(9)[9], R->row(9)[9]);
    EXPECT_TRUE(std::filesystem::exists(folder / "pairD.jpg"));
}

struct PathMessage {
    bool loreo;
    const char *path1;
    const char *path2;
    const char *message;
};

class LayoutMessageTest : public LayoutTest, public ::testing::WithParamInterface<PathMessage> {};

TEST_P(LayoutMessageTest, missingPathShowsItsMessageAndChangesNothing) {
    Window1 &w = mainWindow();
    if (GetParam().loreo)
        w.RadioButton1_Action();
    const Ref<Picture> before = preview();
    w.bildpfad1 = GetParam().path1;
    w.bildpfad2 = GetParam().path2;
    w.PushButton6_Action();
    EXPECT_EQ(dialogs->messages, std::vector<std::string>{GetParam().message});
    EXPECT_EQ(w.Pprogress, 0);
    EXPECT_EQ(preview(), before);
    EXPECT_FALSE(w.control<Canvas>("Canvas1")->Backdrop());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, LayoutMessageTest,
    ::testing::Values(PathMessage{false, "", "/p/b.mpo", "please select mpo 1"},
                      PathMessage{false, "/p/a.mpo", "", "please select mpo 2"},
                      PathMessage{true, "", "/p/b.mpo", "please select mpo"}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(LayoutTest, unreadableSourceIsNamedAndNoPrintIsWritten) {
    Window1 &w = mainWindow();
    w.bildpfad1 = source("first", 40, 30, 0, 1);
    w.bildpfad2 = framework::make<framework::FolderItem>(folder / "never.mpo")->ShellPath();
    const Ref<Picture> sample = preview();
    w.controlByName("ProgressWheel1")->setVisible(true);
    w.process();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].find(folder / "neverR.jpg"), std::string::npos);
    EXPECT_NE(dialogs->messages[0].find(folder / "neverL.jpg"), std::string::npos);
    EXPECT_EQ(w.Pprogress, 0);
    EXPECT_FALSE(w.controlByName("ProgressWheel1")->Visible());
    EXPECT_EQ(preview(), sample);
    EXPECT_FALSE(std::filesystem::exists(folder / "firstE.jpg"));
}

TEST_F(LayoutTest, printThatCannotBeSavedIsReportedAndTheEarlierFileStays) {
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    w.bildpfad1 = source("pair", 400, 300, 0, 1);
    kelvarotest::writeFile(folder / "pairD.jpg", "the earlier print");
    // A file-size limit makes the write fail as a full disk would, even for root.
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    w.process2();
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].find(folder / "pairD.jpg"), std::string::npos);
    EXPECT_EQ(kelvarotest::readFile(folder / "pairD.jpg"), "the earlier print");
    EXPECT_EQ(w.Pprogress, 0);
}

// A folder that refuses the print, and the reason that the message must give for it.
struct UnwritableCase {
    const char *name;
    std::unique_ptr<kelvarotest::UnwritableFolder> (*make)(std::string path);
    const char *reason;
};

void PrintTo(const UnwritableCase &c, std::ostream *out) { *out << c.name; }

template <typename Folder>
std::unique_ptr<kelvarotest::UnwritableFolder> makeFolder(std::string path) {
    return std::make_unique<Folder>(std::move(path));
}

class UnsavablePrintTest : public LayoutTest,
                           public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnsavablePrintTest, messageSaysWhyThePrintWasNotSaved) {
    const auto target = GetParam().make(folder / "target");
    if (!target->unavailable().empty())
        GTEST_SKIP() << target->unavailable();
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    w.bildpfad1 = source("target/pair", 400, 300, 0, 1);
    kelvarotest::writeFile(*target / "pairD.jpg", "the earlier print");
    target->lock();
    if (!target->unavailable().empty())
        GTEST_SKIP() << target->unavailable();
    w.process2();
    EXPECT_EQ(dialogs->messages,
              std::vector<std::string>{"The print could not be saved as " + *target / "pairD.jpg" +
                                       ": " + GetParam().reason + "."});
    EXPECT_EQ(kelvarotest::readFile(*target / "pairD.jpg"), "the earlier print");
    EXPECT_EQ(w.Pprogress, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnsavablePrintTest,
    ::testing::Values(UnwritableCase{"onAFullDevice", makeFolder<kelvarotest::FullDevice>,
                                     "no room left on the device"},
                      UnwritableCase{"inAReadOnlyFolder", makeFolder<kelvarotest::ReadOnlyFolder>,
                                     "permission denied"}),
    [](const auto &info) { return std::string(info.param.name); });

// A folder that stands where the print goes is named as what is in the way, in either layout.
class FolderInThePrintsPlaceTest : public LayoutTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FolderInThePrintsPlaceTest, messageSaysAFolderIsInTheWay) {
    const bool loreo = GetParam();
    Window1 &w = mainWindow();
    if (loreo)
        w.RadioButton1_Action();
    w.bildpfad1 = source("pair", 400, 300, 0, 1);
    w.bildpfad2 = source("other", 400, 300, 2, 3);
    const std::string print = folder / (loreo ? "pairD.jpg" : "pairE.jpg");
    ASSERT_TRUE(std::filesystem::create_directory(print));
    kelvarotest::writeFile(print + "/inside.txt", "kept");
    loreo ? w.process2() : w.process();
    EXPECT_EQ(dialogs->messages,
              std::vector<std::string>{"The print could not be saved as " + print +
                                       ": a folder of that name is in the way."});
    EXPECT_EQ(kelvarotest::readFile(print + "/inside.txt"), "kept");
    EXPECT_EQ(w.Pprogress, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FolderInThePrintsPlaceTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "loreo" : "photoscope"; });

TEST_F(LayoutTest, timerEventsArriveWhileThePicturesTurn) {
    struct Ticking : framework::Timer {
        int ticks = 0;
        void Action() override { ++ticks; }
    };
    auto timer = framework::make<Ticking>();
    timer->setPeriod(5);
    Window1 &w = mainWindow();
    w.bildpfad1 = source("first", 1200, 900, 0, 1);
    w.bildpfad2 = source("second", 1200, 900, 2, 3);
    w.process();
    EXPECT_GT(timer->ticks, 0);
    ASSERT_TRUE(preview());
}

// Reading a print's pictures needs no window; its message names exactly the pictures that are
// missing, in the order the print takes them.
TEST_F(LayoutTest, readingSourcesNamesExactlyTheMissingPictures) {
    const std::string a = source("a", 8, 6, 0, 1);
    const std::string b = source("b", 8, 6, 2, 3);
    // Pictures missing beside readable MPO files older than them: what exiftool would make.
    for (const char *mpo : {"a.mpo", "b.mpo"}) {
        std::filesystem::copy_file(std::string(KELVARO_FIXTURES_DIR) + "/mpo/sugarshack.mpo",
                                   folder / mpo);
        std::filesystem::last_write_time(folder / mpo,
                                         std::filesystem::file_time_type::clock::now() -
                                             std::chrono::hours(1));
    }
    const struct {
        std::vector<std::string> missing;  // R1, L1, R2, L2 order
    } cases[] = {{{}}, {{"bL.jpg"}}, {{"aR.jpg", "bR.jpg"}}, {{"aR.jpg", "aL.jpg", "bR.jpg", "bL.jpg"}}};
    const std::vector<std::string> order = {"aR.jpg", "aL.jpg", "bR.jpg", "bL.jpg"};
    for (const auto &c : cases) {
        for (const std::string &name : order)
            if (!std::filesystem::exists(folder / name))
                source(name.substr(0, 1), 8, 6, 0, 1);
        std::string names;
        for (const std::string &name : c.missing) {
            std::filesystem::remove(folder / name);
            names += '\n' + std::string(folder / name);
        }
        const PrintSources read =
            readPhotoscopeSources(a, b, false, framework::Meanwhile::HoldEvents);
        ASSERT_EQ(read.pictures.size(), 4u);
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(bool(read.pictures[i]),
                      std::find(c.missing.begin(), c.missing.end(), order[i]) == c.missing.end())
                << order[i];
        EXPECT_EQ(printSourcesMessage(read.problem), names.empty() ? ""
                                : "These pictures could not be read; please run exiftool first:" +
                                      names);
        const PrintSources loreo = readLoreoSources(a, false, framework::Meanwhile::HoldEvents);
        ASSERT_EQ(loreo.pictures.size(), 2u);
        EXPECT_EQ(bool(loreo.pictures[0]), bool(read.pictures[0]));
        EXPECT_EQ(bool(loreo.pictures[1]), bool(read.pictures[1]));
    }
}

// One MPO file chosen for both sources of the photoscope layout and missing: each of its
// pictures is named as often as the print needs it, the MPO file once.
TEST_F(LayoutTest, missingMpoFileChosenTwiceIsNamedOnce) {
    Window1 &w = mainWindow();
    w.bildpfad1 = w.bildpfad2 = framework::make<framework::FolderItem>(folder / "gone.mpo")->ShellPath();
    w.process();
    const std::string base = folder / "gone";
    const std::string pair = "\n" + base + "R.jpg does not exist\n" + base + "L.jpg does not exist";
    EXPECT_EQ(dialogs->messages, std::vector<std::string>{"These pictures could not be read:" + pair +
                                                          pair + "\n" + base + ".mpo does not exist"});
}

// Which of an MPO file's own pictures are written beside it as base + "R.jpg" and "L.jpg".
enum class StereoPair { Both, RightOnly, LeftOnly, Neither };

// Writes base + ".mpo" as a camera would, and those of its pictures that `written` names; the
// others stay as they are.
void writeStereoPair(const std::string &base, StereoPair written) {
    const std::string right = kelvarotest::encodeJpeg(kelvarotest::gradientImage(40, 30, 3));
    const std::string left = kelvarotest::encodeJpeg(kelvarotest::gradientImage(40, 30, 5));
    kelvarotest::writeFile(base + ".mpo", kelvarotest::makeMpo(right, left));
    if (written == StereoPair::Both || written == StereoPair::RightOnly)
        kelvarotest::writeFile(base + "R.jpg", right);
    if (written == StereoPair::Both || written == StereoPair::LeftOnly)
        kelvarotest::writeFile(base + "L.jpg", left);
}

// In a death test's child: reads the loreo sources of mpo with 64 MB of address space left, and
// ends with 0 when the message is the one expected (and shows it on standard error).
[[noreturn]] void readSourcesWithLittleMemoryLeft(const std::string &mpo,
                                                  const std::string &expected) {
    if (!kelvarotest::limitAddressSpaceGrowth(64 << 20))
        kelvarotest::exitNow(2);
    const std::string problem = printSourcesMessage(
        readLoreoSources(mpo, false, framework::Meanwhile::HoldEvents).problem);
    std::fprintf(stderr, "%s\n", problem.c_str());
    kelvarotest::exitNow(problem == expected ? 0 : 1);
}

// A valid right picture that memory does not suffice for (8000 x 8000 pixels take 256 MB) is
// named with that reason, not as damaged.
TEST_F(LayoutTest, aPictureThatMemoryDoesNotSufficeForIsSaidToBeSo) {
    if (!kelvarotest::addressSpaceCanBeLimited)
        GTEST_SKIP() << "the address space cannot be limited in this build";
    const std::string mpo = source("large", 8, 6, 0, 1);
    ASSERT_TRUE(framework::FolderItem(folder / "largeR.jpg")
                    .SaveAsJPEG(Picture::New(8000, 8000, 32)));
    EXPECT_EXIT(readSourcesWithLittleMemoryLeft(
                    mpo, "These pictures could not be read:\n" + folder / "largeR.jpg" +
                             " cannot be read: there is not enough memory"),
                ::testing::ExitedWithCode(0), "");
}

// A print whose pictures cannot be used says what is known of each and makes no print.
struct SourceProblemCase {
    const char *name;
    void (*spoil)(const std::string &base);  // changes the pictures base + "R.jpg", "L.jpg"
    std::vector<std::string> says;           // with {base} for the files' base
    bool advisesExiftool;
};

void PrintTo(const SourceProblemCase &c, std::ostream *os) { *os << c.name; }

class SourceProblemTest : public LayoutTest,
                          public ::testing::WithParamInterface<SourceProblemCase> {};

TEST_P(SourceProblemTest, namesEachFileWithWhatIsWrong) {
    const SourceProblemCase &c = GetParam();
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    w.bildpfad1 = source("pair", 40, 30, 0, 1);
    const std::string base = folder / "pair";
    std::filesystem::copy_file(std::string(KELVARO_FIXTURES_DIR) + "/mpo/sugarshack.mpo",
                               base + ".mpo");
    c.spoil(base);
    w.process2();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const std::string &message = dialogs->messages[0];
    for (std::string part : c.says) {
        for (size_t at; (at = part.find("{base}")) != std::string::npos;)
            part.replace(at, 6, base);
        EXPECT_NE(message.find(part), std::string::npos) << part << " not in: " << message;
    }
    EXPECT_EQ(message.find("please run exiftool first") != std::string::npos, c.advisesExiftool)
        << message;
    EXPECT_FALSE(std::filesystem::exists(base + "D.jpg"));
    EXPECT_EQ(w.Pprogress, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Problems, SourceProblemTest,
    ::testing::Values(
        SourceProblemCase{"cutShort",
                          [](const std::string &base) {
                              std::filesystem::resize_file(base + "R.jpg", 300);
                          },
                          {"{base}R.jpg is damaged or cut short"}, false},
        SourceProblemCase{"bothMissing",
                          [](const std::string &base) {
                              std::filesystem::remove(base + "R.jpg");
                              std::filesystem::remove(base + "L.jpg");
                          },
                          {"These pictures could not be read; please run exiftool first:\n"
                           "{base}R.jpg\n{base}L.jpg"},
                          true},
        SourceProblemCase{"mpoMissingToo",
                          [](const std::string &base) {
                              std::filesystem::remove(base + "L.jpg");
                              std::filesystem::remove(base + ".mpo");
                          },
                          {"{base}L.jpg does not exist", "{base}.mpo does not exist"}, false},
        SourceProblemCase{"notAJpeg",
                          [](const std::string &base) {
                              kelvarotest::writeFile(base + "L.jpg", "not a picture");
                          },
                          {"{base}L.jpg is not a JPEG picture"}, false},
        // exiftool kept a right picture of an earlier photo of that name and wrote the new left
        // one, or the other way round: dates cannot tell, the pictures' data can.
        SourceProblemCase{"rightPictureOfAnotherPhoto",
                          [](const std::string &base) {
                              writeStereoPair(base, StereoPair::LeftOnly);
                          },
                          {"pair two different photos", "{base}R.jpg"}, false},
        SourceProblemCase{"leftPictureOfAnotherPhoto",
                          [](const std::string &base) {
                              writeStereoPair(base, StereoPair::RightOnly);
                          },
                          {"pair two different photos", "{base}L.jpg"}, false},
        SourceProblemCase{"mpoHoldsOnePicture",
                          [](const std::string &base) {
                              kelvarotest::writeFile(base + ".mpo", kelvarotest::readFile(base + "R.jpg"));
                              std::filesystem::remove(base + "L.jpg");
                          },
                          {"{base}L.jpg does not exist: {base}.mpo holds one picture only"},
                          false}),
    [](const auto &info) { return std::string(info.param.name); });

// A pair of the MPO file's own pictures prints whatever the files' dates say, and so does a pair
// that the user changed after the extraction, both pictures alike.
struct PrintingPairCase {
    const char *name;
    void (*prepare)(const std::string &base);
};

void PrintTo(const PrintingPairCase &c, std::ostream *os) { *os << c.name; }

class PrintingPairTest : public LayoutTest, public ::testing::WithParamInterface<PrintingPairCase> {};

TEST_P(PrintingPairTest, printsWithoutAWord) {
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    const std::string base = folder / "pair";
    GetParam().prepare(base);
    w.bildpfad1 = framework::make<framework::FolderItem>(base + ".mpo")->ShellPath();
    w.process2();
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
    EXPECT_TRUE(std::filesystem::exists(base + "D.jpg"));
}

void moveDate(const std::string &path, std::chrono::hours by) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + by);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, PrintingPairTest,
    ::testing::Values(
        PrintingPairCase{"mpoFileDatedTwoHoursAhead",
                         [](const std::string &base) {
                             writeStereoPair(base, StereoPair::Both);
                             moveDate(base + ".mpo", std::chrono::hours(2));
                         }},
        PrintingPairCase{"mpoFileTouchedAfterTheExtraction",
                         [](const std::string &base) {
                             writeStereoPair(base, StereoPair::Both);
                             moveDate(base + "R.jpg", -std::chrono::hours(1));
                             moveDate(base + "L.jpg", -std::chrono::hours(1));
                         }},
        PrintingPairCase{"bothEditedAfterTheExtraction",
                         [](const std::string &base) {
                             writeStereoPair(base, StereoPair::Neither);
                             for (const char *side : {"R.jpg", "L.jpg"})
                                 kelvarotest::writeFile(
                                     base + side, kelvarotest::encodeJpeg(
                                                      kelvarotest::gradientImage(36, 30, 1)));
                             moveDate(base + ".mpo", std::chrono::hours(1));
                         }}),
    [](const auto &info) { return std::string(info.param.name); });

// While "exiftool list" runs, a picture that does not exist yet may still come: the user is told
// to wait, not to run exiftool.
TEST_F(LayoutTest, missingPicturesWhileAnExtractionListRunsAreAwaited) {
    const std::string mpo = framework::make<framework::FolderItem>(folder / "later.mpo")->ShellPath();
    kelvarotest::writeFile(folder / "later.mpo", kelvarotest::readFile(
                                                      std::string(KELVARO_FIXTURES_DIR) +
                                                      "/mpo/sugarshack.mpo"));
    const std::string waiting = printSourcesMessage(
        readLoreoSources(mpo, true, framework::Meanwhile::HoldEvents).problem);
    EXPECT_NE(waiting.find("\"exiftool list\" is still extracting"), std::string::npos) << waiting;
    EXPECT_NE(waiting.find(folder / "laterR.jpg"), std::string::npos) << waiting;
    EXPECT_EQ(waiting.find("please run exiftool first"), std::string::npos) << waiting;
    EXPECT_NE(printSourcesMessage(readLoreoSources(mpo, false, framework::Meanwhile::HoldEvents).problem)
                  .find("please run exiftool first"),
              std::string::npos);
}

// A folder that exiftool cannot write into is why its pictures are missing.
TEST_F(LayoutTest, missingPicturesInAReadOnlyFolderSayWhy) {
    kelvarotest::ReadOnlyFolder locked(folder / "locked");
    kelvarotest::writeFile(locked / "pair.mpo", kelvarotest::readFile(
                                                    std::string(KELVARO_FIXTURES_DIR) +
                                                    "/mpo/sugarshack.mpo"));
    locked.lock();
    if (!locked.unavailable().empty())
        GTEST_SKIP() << locked.unavailable();
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    w.bildpfad1 = framework::make<framework::FolderItem>(locked / "pair.mpo")->ShellPath();
    w.process2();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const std::string &message = dialogs->messages[0];
    EXPECT_NE(message.find(locked / "pairR.jpg does not exist: exiftool cannot write into " +
                           locked.path()),
              std::string::npos)
        << message;
    EXPECT_EQ(message.find("please run exiftool first"), std::string::npos) << message;
}

TEST_F(LayoutTest, printOverTheSizeLimitSaysSoRatherThanMemory) {
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    // The loreo print is 2 x 2 right pictures: this one makes it just over 150 megapixels.
    const std::string mpo = folder / "big.mpo";
    ASSERT_TRUE(framework::make<framework::FolderItem>(folder / "bigR.jpg")
                    ->SaveAsJPEG(Picture::New(6124, 6124, 32)));
    ASSERT_TRUE(framework::make<framework::FolderItem>(folder / "bigL.jpg")
                    ->SaveAsJPEG(Picture::New(16, 16, 32)));
    w.bildpfad1 = framework::make<framework::FolderItem>(mpo)->ShellPath();
    w.process2();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].find("larger than the 150 megapixels"), std::string::npos)
        << dialogs->messages[0];
    EXPECT_EQ(dialogs->messages[0].find("memory"), std::string::npos) << dialogs->messages[0];
    EXPECT_FALSE(std::filesystem::exists(folder / "bigD.jpg"));
}

// The print yields while it turns the pictures, so the user's clicks arrive in the middle of it.
class UserDuringPrintTest : public LayoutTest {
protected:
    struct CountingWindow : Window1 {
        int depth = 0, deepest = 0, prints = 0;
        void process() override {
            ++prints;
            deepest = std::max(deepest, ++depth);
            Window1::process();
            --depth;
        }
    };
    void SetUp() override {
        LayoutTest::SetUp();
        auto w = framework::make<CountingWindow>();
        w->Constructor();
        counting = w.get();
        window = w;
        w->bildpfad1 = source("first", 600, 400, 0, 1);
        w->bildpfad2 = source("second", 600, 400, 2, 3);
    }
    // Clicks "process jpg"; whileTurning runs at the first event the print lets through.
    void processJpg(std::function<void()> whileTurning) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(whileTurning));
        QTest::mouseClick(counting->controlByName("PushButton6")->widget(), Qt::LeftButton);
    }
    CountingWindow *counting = nullptr;
};

TEST_F(UserDuringPrintTest, processJpgClickedAgainWhileItsPrintIsMadeDoesNothing) {
    processJpg([this] {
        QTest::mouseClick(counting->controlByName("PushButton6")->widget(), Qt::LeftButton);
    });
    EXPECT_EQ(counting->prints, 1);
    EXPECT_EQ(counting->deepest, 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "firstE.jpg"));
    EXPECT_EQ(counting->Pprogress, 0);
}

// Another file chosen while a print is made counts from the next print on: the print keeps the
// name of the file it started with, and nothing is written under the new one's.
TEST_F(UserDuringPrintTest, fileChosenWhileThePrintIsMadeLeavesItsNameAlone) {
    const std::string first = counting->bildpfad1;
    const std::string chosenMeanwhile = source("chosen", 600, 400, 1, 0);
    for (const bool loreo : {false, true}) {
        if (loreo)
            counting->RadioButton1_Action();
        counting->bildpfad1 = first;
        int32_t busyWhenChosen = 0;
        processJpg([&] {
            busyWhenChosen = counting->Pprogress;
            counting->bildpfad1 = chosenMeanwhile;
        });
        const std::string print = loreo ? "D.jpg" : "E.jpg";
        EXPECT_EQ(busyWhenChosen, 1) << "the file was chosen while the print was made";
        EXPECT_TRUE(std::filesystem::exists(folder / ("first" + print))) << print;
        EXPECT_FALSE(std::filesystem::exists(folder / ("chosen" + print))) << print;
        EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
    }
}

// A later print does not hold the earlier one's pictures while it reads and makes its own: while
// it works, the source canvases show what they showed from copies of the size shown, the preview
// shows nothing, and then both show the new pictures.
TEST_F(UserDuringPrintTest, laterPrintLetsTheEarlierPicturesGoButShowsTheSourcesMeanwhile) {
    for (const bool loreo : {false, true}) {
        SCOPED_TRACE(loreo ? "loreo" : "photoscope");
        if (loreo)
            counting->RadioButton1_Action();
        processJpg([] {});
        const std::vector<std::string> names =
            loreo ? std::vector<std::string>{"Canvas1", "Canvas2"}
                  : std::vector<std::string>{"Canvas1", "Canvas2", "Canvas3", "Canvas4"};
        std::vector<Ref<Canvas>> canvases;
        std::vector<Ref<Picture>> earlier, shown;
        for (const std::string &name : names) {
            const Ref<Canvas> canvas = counting->control<Canvas>(name);
            canvases.push_back(canvas);
            earlier.push_back(canvas->Backdrop());
            ASSERT_TRUE(earlier.back()) << name;
            // What the canvas shows: its picture stretched to its size.
            shown.push_back(Picture::New(canvas->Width() - 1, canvas->Height() - 1, 32));
            kelvaro::paintStretched(*canvas, *shown.back()->Graphics());
        }
        const Ref<Picture> earlierPrint = preview();
        ASSERT_TRUE(earlierPrint);

        bool checked = false;
        processJpg([&] {
            checked = true;
            EXPECT_FALSE(preview()) << "the preview still holds the earlier print";
            for (size_t i = 0; i < canvases.size(); ++i) {
                const Ref<Picture> now = canvases[i]->Backdrop();
                ASSERT_TRUE(now) << names[i];
                EXPECT_NE(now, earlier[i]) << names[i] << " still holds the earlier picture";
                EXPECT_TRUE(samePixels(*now, *shown[i])) << names[i] << " shows another picture";
            }
        });
        EXPECT_TRUE(checked);
        ASSERT_TRUE(preview());
        EXPECT_NE(preview(), earlierPrint);
        EXPECT_TRUE(samePixels(*preview(), *earlierPrint)) << "the same sources, the same print";
        for (size_t i = 0; i < canvases.size(); ++i)
            EXPECT_TRUE(samePixels(*canvases[i]->Backdrop(), *earlier[i])) << names[i];
    }
}

// Closing the window or quitting while a print is made ends it without saving it, in either
// layout. A quit cannot be taken back, so that case runs in a process of its own.
class StoppedPrintTest : public UserDuringPrintTest, public ::testing::WithParamInterface<bool> {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void SetUp() override {
        UserDuringPrintTest::SetUp();
        if (loreo())
            counting->RadioButton1_Action();
    }
    bool loreo() const { return GetParam(); }
    std::string print() const { return folder / (loreo() ? "firstD.jpg" : "firstE.jpg"); }
};

TEST_P(StoppedPrintTest, closingTheWindowEndsThePrintWithoutSavingIt) {
    const Ref<Picture> sample = preview();
    processJpg([this] { counting->Close(); });
    EXPECT_FALSE(counting->isOpen());
    EXPECT_FALSE(std::filesystem::exists(print()));
    EXPECT_EQ(preview(), sample);
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
    EXPECT_EQ(counting->Pprogress, 0);
    EXPECT_FALSE(counting->controlByName("ProgressWheel1")->Visible());
}

TEST_P(StoppedPrintTest, quittingEndsThePrintWithoutSavingIt) {
    EXPECT_EXIT(
        {
            const Ref<Picture> sample = preview();
            processJpg([] { framework::Quit(); });
            const bool stopped = !std::filesystem::exists(print()) && preview() == sample &&
                                 dialogs->messages.empty() && counting->Pprogress == 0;
            kelvarotest::exitNow(stopped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, StoppedPrintTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "loreo" : "photoscope"; });

}  // namespace
}  // namespace kelvaro::testing
