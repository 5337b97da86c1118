// Splitting MPO files with the real exiftool: the runners, the thumbnails, the messages, and the
// failures that must be reported rather than look like success.
#include "appfixture.h"
#include "eventwait.h"
#include "mpowriter.h"
#include "tempfolder.h"

#include "picturenames.h"
#include "sourcechecks.h"
#include "extraction.h"
#include "extractionrun.h"
#include "messages.h"

#include "framework/shell.h"
#include "framework/strings.h"

#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace kelvaro::testing {
namespace {

using framework::Canvas;
using kelvarotest::waitUntil;

std::string fixture(const char *name) { return std::string(KELVARO_FIXTURES_DIR) + "/mpo/" + name; }

// A main window that counts how often its runners report.
class CountingWindow : public Window1 {
public:
    int completions = 0;
    int dataEvents = 0;
    void CmdComplete() override {
        ++completions;
        Window1::CmdComplete();
    }
    void CmdDataAvailable() override {
        ++dataEvents;
        Window1::CmdDataAvailable();
    }
};

class ExtractionTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        auto w = framework::make<CountingWindow>();
        w->Constructor();
        counting = w.get();
        window = w;
    }
    void TearDown() override {
        if (pathChanged)
            setenv("PATH", savedPath.c_str(), 1);
        AppTest::TearDown();
    }
    // Copies a fixture into the test's folder under a name of the test's choice.
    std::string place(const char *fixtureName, const std::string &as) {
        std::filesystem::copy_file(fixture(fixtureName), as,
                                   std::filesystem::copy_options::overwrite_existing);
        chmod(as.c_str(), 0644);
        return framework::make<framework::FolderItem>(as)->ShellPath();
    }
    void runExiftool() {
        QTest::mouseClick(mainWindow().controlByName("PushButton1")->widget(), Qt::LeftButton);
    }
    bool waitForCompletions(int n) {
        return waitUntil([&] { return counting->completions >= n; }, 60000);
    }
    void usePath(const std::string &path) {
        savedPath = std::getenv("PATH");
        pathChanged = true;
        setenv("PATH", path.c_str(), 1);
    }
    void selectLoreo() { mainWindow().RadioButton1_Action(); }
    // Starts an extraction of the MPO file at mpo (a shell path) with one runner, the window's
    // first as in an extraction, which writes the picture at position; each report the
    // extraction gives is kept in reports, in the program's words. Execute the runner to begin.
    framework::Ref<MyCmd> startOneRunner(const std::string &mpo, size_t position) {
        auto run = ExtractionRun::start({mpo}, 100, 75, std::make_shared<ShownPictures>(),
                                        [kept = reports](const ExtractionReport &report) {
                                            kept->push_back(extractionMessage(report));
                                        });
        auto runner = framework::make<MyCmd>(framework::InterfaceRef<ifMyCmd>(counting));
        run->attach(runner, 0, position);
        counting->pMyCmd = runner;
        return runner;
    }

    kelvarotest::TempFolder folder;
    CountingWindow *counting = nullptr;
    std::string savedPath;
    bool pathChanged = false;
    const std::shared_ptr<std::vector<std::string>> reports =
        std::make_shared<std::vector<std::string>>();
};

TEST(BaseName, dropsOnlyAFinalMpoExtensionInAnyCase) {
    const std::pair<const char *, const char *> cases[] = {
        {"/photos/pair.mpo", "/photos/pair"},
        {"/photos/pair.MPO", "/photos/pair"},
        {"/photos/pair.Mpo", "/photos/pair"},
        {"/photos/a.mpo.d/pair.mpo", "/photos/a.mpo.d/pair"},
        {"/photos/a.mpo.d/pair.jpg", "/photos/a.mpo.d/pair.jpg"},
        {"/photos/pair.mpo.jpg", "/photos/pair.mpo.jpg"},
        {"/photos/with\\ blank.mpo", "/photos/with\\ blank"},
        {".mpo", ".mpo"},
        {"", ""},
    };
    for (const auto &[path, base] : cases)
        EXPECT_EQ(baseName(path), base) << path;
}

TEST(CommandLines, areBuiltFromTheShellPathExactly) {
    EXPECT_EQ(rightImageCommand("/p/a\\ b.mpo"), "exiftool -trailer:all= /p/a\\ b.mpo -o /p/a\\ bR.jpg");
    EXPECT_EQ(leftImageCommand("/p/a\\ b.mpo"),
              "exiftool  /p/a\\ b.mpo  -mpimage2 -b > /p/a\\ bL.jpg");
}

struct MessageCase {
    bool loreo;
    const char *path1;
    const char *path2;
    const char *message;
};

class MissingPathTest : public ExtractionTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MissingPathTest, showsItsMessageAndStartsNothing) {
    const MessageCase &c = GetParam();
    if (c.loreo)
        selectLoreo();
    mainWindow().bildpfad1 = c.path1;
    mainWindow().bildpfad2 = c.path2;
    runExiftool();
    EXPECT_EQ(dialogs->messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(mainWindow().pMyCmd);
    EXPECT_EQ(mainWindow().Rprogress, 0);
    EXPECT_FALSE(mainWindow().controlByName("ProgressWheel1")->Visible());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MissingPathTest,
    ::testing::Values(MessageCase{false, "", "", "please select mpo 1"},
                      MessageCase{false, "", "/p/b.mpo", "please select mpo 1"},
                      MessageCase{false, "/p/a.mpo", "", "please select mpo 2"},
                      MessageCase{true, "", "/p/b.mpo", "please select mpo"}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(ExtractionTest, photoscopeSplitsBothFilesWithFourRunners) {
    Window1 &w = mainWindow();
    w.bildpfad1 = place("sugarshack.mpo", folder / "sugar.mpo");
    w.bildpfad2 = place("frozenpond.mpo", folder / "pond.MPO");
    runExiftool();
    EXPECT_EQ(w.Rprogress, 1);
    EXPECT_TRUE(w.controlByName("ProgressWheel1")->Visible());
    const framework::Ref<MyCmd> runners[] = {w.pMyCmd, w.pMyCmd2, w.pMyCmd3, w.pMyCmd4};
    // An exiftool that hangs is ended after two minutes.
    for (const auto &r : runners) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->TimeOut, 120000);
    }
    EXPECT_EQ(w.control<framework::StaticText>("StaticText1")->Text(),
              "Shell process " + framework::CStr(w.pMyCmd2->PID()) + " has been running");

    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_EQ(w.Rprogress, 0);
    EXPECT_FALSE(w.controlByName("ProgressWheel1")->Visible());
    ASSERT_TRUE(waitForCompletions(4));
    QCoreApplication::processEvents();
    EXPECT_EQ(counting->completions, 4);
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();

    // The first image became R, the second L, beside each file.
    for (const char *name : {"sugarR.jpg", "sugarL.jpg", "pondR.jpg", "pondL.jpg"})
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    // Thumbnails are decoded no larger than the 100 x 75 canvases need: a quarter of 640 x 480.
    const char *thumbnails[] = {"Canvas1", "Canvas2", "Canvas3", "Canvas4"};
    for (const char *name : thumbnails) {
        auto picture = w.control<Canvas>(name)->Backdrop();
        ASSERT_TRUE(picture) << name;
        EXPECT_EQ(picture->Width(), 160);
        EXPECT_EQ(picture->Height(), 120);
    }
    // Each canvas shows its own picture: the first file's R and L, then the second file's.
    const std::pair<const char *, const char *> shown[] = {
        {"Canvas1", "sugarR.jpg"}, {"Canvas2", "sugarL.jpg"},
        {"Canvas3", "pondR.jpg"}, {"Canvas4", "pondL.jpg"}};
    for (const auto &[canvas, name] : shown) {
        const auto file = framework::make<framework::FolderItem>(folder / name);
        const auto expected = framework::Picture::Open(file, 160, 120);
        const auto picture = w.control<Canvas>(canvas)->Backdrop();
        ASSERT_TRUE(expected) << name;
        EXPECT_TRUE(std::equal(expected->pixels(), expected->pixels() + 160 * 120,
                               picture->pixels()))
            << canvas << " does not show " << name;
    }
    // The first image of an MPO file is what a plain JPEG reader sees of it.
    auto first = framework::Picture::Open(framework::make<framework::FolderItem>(folder / "sugar.mpo"),
                                          160, 120);
    auto r1 = w.control<Canvas>("Canvas1")->Backdrop();
    auto l1 = w.control<Canvas>("Canvas2")->Backdrop();
    EXPECT_TRUE(std::equal(first->pixels(), first->pixels() + 160 * 120, r1->pixels()));
    EXPECT_FALSE(std::equal(first->pixels(), first->pixels() + 160 * 120, l1->pixels()));
}

TEST_F(ExtractionTest, loreoUsesTwoRunnersAndKeepsTheOtherTwo) {
    Window1 &w = mainWindow();
    w.bildpfad1 = place("sugarshack.mpo", folder / "a.mpo");
    w.bildpfad2 = place("frozenpond.mpo", folder / "b.mpo");
    runExiftool();
    ASSERT_TRUE(waitForCompletions(4));
    const framework::Ref<MyCmd> third = w.pMyCmd3, fourth = w.pMyCmd4;
    const framework::Ref<MyCmd> first = w.pMyCmd;
    selectLoreo();
    runExiftool();
    EXPECT_NE(w.pMyCmd, first);
    EXPECT_EQ(w.pMyCmd->TimeOut, 120000);
    EXPECT_EQ(w.pMyCmd2->TimeOut, 120000);
    EXPECT_EQ(w.pMyCmd3, third);
    EXPECT_EQ(w.pMyCmd4, fourth);
    ASSERT_TRUE(waitForCompletions(6));
    EXPECT_EQ(counting->completions, 6);
}

TEST_F(ExtractionTest, firstRunnersOutputFillsTheListAndTicksCountOn) {
    const std::string bin = folder / "bin";
    std::filesystem::create_directory(bin);
    // A slow exiftool that talks, so that ticks and output come before the end.
    kelvarotest::writeFile(bin + "/exiftool", "#!/bin/sh\necho working on \"$2\"\nsleep 1.3\n");
    chmod((bin + "/exiftool").c_str(), 0755);
    usePath(bin + ":/usr/bin:/bin");
    selectLoreo();
    Window1 &w = mainWindow();
    w.bildpfad1 = place("sugarshack.mpo", folder / "a.mpo");
    runExiftool();
    ASSERT_TRUE(waitForCompletions(2));
    auto list = w.control<framework::Listbox>("Listbox1");
    ASSERT_GE(list->ListCount(), 1);
    std::string rows;
    for (int32_t i = 0; i < list->ListCount(); ++i)
        rows += list->List(i);
    EXPECT_NE(rows.find("working on"), std::string::npos);
    const std::string ticks = w.control<framework::StaticText>("StaticText2")->Text();
    ASSERT_TRUE(ticks.ends_with(" Seconds")) << ticks;
    const int before = std::stoi(ticks);
    EXPECT_GE(before, 1);
    runExiftool();
    ASSERT_TRUE(waitForCompletions(4));
    EXPECT_GT(std::stoi(w.control<framework::StaticText>("StaticText2")->Text()), before);
}

TEST_F(ExtractionTest, namesThatLookLikeShellCodeRunNothing) {
    // An injected command would make the canary; names cannot hold its path, so they name it
    // through the environment the commands inherit.
    const std::string canary = folder / "canary";
    setenv("KELVARO_CANARY", canary.c_str(), 1);
    const char *names[] = {
        "with blank.mpo",
        "it's.mpo",
        "say \"hi\".mpo",
        "$(touch $KELVARO_CANARY).mpo",
        "`touch $KELVARO_CANARY`.mpo",
        "a;touch $KELVARO_CANARY;.mpo",
        "a&touch $KELVARO_CANARY&.mpo",
        "a|touch $KELVARO_CANARY|.mpo",
        "new\nline.mpo",
        "carriage\rreturn.mpo",
        "gr\xc3\xbc\xc3\x9f.mpo",
        "bytes\xff\xfe.mpo",
    };
    selectLoreo();
    Window1 &w = mainWindow();
    int expected = 0;
    for (const std::string name : names) {
        w.bildpfad1 = place("sugarshack.mpo", folder / name);
        runExiftool();
        expected += 2;
        ASSERT_TRUE(waitForCompletions(expected)) << name;
        const std::string base = folder / name.substr(0, name.size() - 4);
        EXPECT_TRUE(std::filesystem::exists(base + "R.jpg")) << name;
        EXPECT_TRUE(std::filesystem::exists(base + "L.jpg")) << name;
        EXPECT_TRUE(w.control<Canvas>("Canvas2")->Backdrop()) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(canary));
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
    unsetenv("KELVARO_CANARY");
}

// A name that the shell would read as a pattern matches the file beside it, whose pictures would
// then be taken for its own.
struct PatternName {
    const char *name;     // the file to extract
    const char *sibling;  // another camera file beside it, that the name matches as a pattern
};

void PrintTo(const PatternName &c, std::ostream *os) { *os << c.name; }

class PatternNameExtraction : public ExtractionTest,
                              public ::testing::WithParamInterface<PatternName> {};

TEST_P(PatternNameExtraction, extractsTheFilesOwnPictures) {
    selectLoreo();
    Window1 &w = mainWindow();
    // The same camera file under a plain name gives the pictures to expect.
    w.bildpfad1 = place("sugarshack.mpo", folder / "plain.mpo");
    runExiftool();
    ASSERT_TRUE(waitForCompletions(2));
    place("frozenpond.mpo", folder / GetParam().sibling);
    w.bildpfad1 = place("sugarshack.mpo", folder / GetParam().name);
    runExiftool();
    ASSERT_TRUE(waitForCompletions(4));
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
    const std::string base = baseName(folder / GetParam().name);
    const std::string sibling = baseName(folder / GetParam().sibling);
    for (const char *side : {"R.jpg", "L.jpg"}) {
        EXPECT_EQ(kelvarotest::readFile(base + side),
                  kelvarotest::readFile(folder / "plain" + side))
            << base + side << " is not the file's own picture";
        EXPECT_FALSE(std::filesystem::exists(sibling + side)) << sibling + side;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, PatternNameExtraction,
                         ::testing::Values(PatternName{"a[1].mpo", "a1.mpo"},
                                           PatternName{"b*.mpo", "bx.mpo"},
                                           PatternName{"c?.mpo", "cx.mpo"}),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(ExtractionTest, folderNamedLikeAnMpoFileKeepsThePicturesInside) {
    std::filesystem::create_directory(folder / "a.mpo.d");
    selectLoreo();
    mainWindow().bildpfad1 = place("sugarshack.mpo", folder / "a.mpo.d/pair.mpo");
    runExiftool();
    ASSERT_TRUE(waitForCompletions(2));
    EXPECT_TRUE(std::filesystem::exists(folder / "a.mpo.d/pairR.jpg"));
    EXPECT_TRUE(std::filesystem::exists(folder / "a.mpo.d/pairL.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "aR.jpg"));
}

// exiftool would take a "%" in the name after -o for a format code and write elsewhere.
struct PercentCase {
    const char *name;
    bool loreo;
    const char *first;
    const char *second;  // unused in loreo mode
    const char *refused;
};

void PrintTo(const PercentCase &c, std::ostream *os) { *os << c.name; }

class PercentNameTest : public ExtractionTest, public ::testing::WithParamInterface<PercentCase> {};

TEST_P(PercentNameTest, isRefusedBeforeAnythingRuns) {
    const PercentCase &c = GetParam();
    if (c.loreo)
        selectLoreo();
    mainWindow().bildpfad1 = place("sugarshack.mpo", folder / c.first);
    mainWindow().bildpfad2 = place("frozenpond.mpo", folder / c.second);
    runExiftool();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].find(folder / c.refused), std::string::npos)
        << dialogs->messages[0];
    EXPECT_NE(dialogs->messages[0].find("holds %"), std::string::npos) << dialogs->messages[0];
    EXPECT_FALSE(mainWindow().pMyCmd);
    EXPECT_EQ(mainWindow().Rprogress, 0);
    // Nothing was started that could still write a picture.
    waitUntil([] { return false; }, 300);
    for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_FALSE(entry.path().string().ends_with(".jpg")) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PercentNameTest,
    ::testing::Values(PercentCase{"photoscopeFirst", false, "100%.mpo", "b.mpo", "100%.mpo"},
                      PercentCase{"photoscopeSecond", false, "a.mpo", "50%b.mpo", "50%b.mpo"},
                      PercentCase{"loreo", true, "100%.mpo", "b.mpo", "100%.mpo"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExtractionTest, missingExiftoolIsReportedOnceAndTheEmptyPictureRemoved) {
    usePath(folder / "nothing-here");
    Window1 &w = mainWindow();
    w.bildpfad1 = place("sugarshack.mpo", folder / "a.mpo");
    w.bildpfad2 = place("frozenpond.mpo", folder / "b.mpo");
    runExiftool();
    ASSERT_TRUE(waitForCompletions(4));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    // One part per file, a blank line between them.
    const std::string notInstalled =
        " could not be extracted. exiftool is not installed or cannot be found: please install it "
        "first.";
    EXPECT_EQ(dialogs->messages[0], "The pictures of " + folder / "a.mpo" + notInstalled +
                                        "\n\nThe pictures of " + folder / "b.mpo" + notInstalled);
    EXPECT_FALSE(std::filesystem::exists(folder / "aL.jpg"));
    EXPECT_EQ(w.Rprogress, 0);
}

struct FixtureCase {
    const char *fixture;
    bool extracts;
    const char *says;  // part of the message, or ""
};

class FixtureExtraction : public ExtractionTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(FixtureExtraction, endsWithPicturesOrOneMessage) {
    const FixtureCase &c = GetParam();
    selectLoreo();
    mainWindow().bildpfad1 = place(c.fixture, folder / "pair.mpo");
    runExiftool();
    ASSERT_TRUE(waitForCompletions(2));
    if (c.extracts) {
        EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
        EXPECT_TRUE(mainWindow().control<Canvas>("Canvas2")->Backdrop());
        return;
    }
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].find("could not be extracted"), std::string::npos);
    EXPECT_NE(dialogs->messages[0].find(c.says), std::string::npos) << dialogs->messages[0];
    EXPECT_FALSE(mainWindow().control<Canvas>("Canvas2")->Backdrop());
    EXPECT_FALSE(std::filesystem::exists(folder / "pairL.jpg"));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureExtraction,
    ::testing::Values(FixtureCase{"frame_size.mpo", true, ""},
                      FixtureCase{"ignore_frame_size.mpo", true, ""},
                      FixtureCase{"sugarshack_no_data.mpo", false, "Error reading MPImage2"},
                      FixtureCase{"sugarshack_ifd_offset.mpo", false, "Bad MPF2 directory"},
                      FixtureCase{"sugarshack_bad_mpo_header.jpg", false, ""}),
    [](const auto &info) {
        std::string name = info.param.fixture;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// exiftool hands out the second picture's bytes as they are: a picture damaged inside its data
// (here a marker where coded data belongs) comes out whole in length yet cannot be shown. The
// check must tell it from a good picture without reading it at full size.
TEST_F(ExtractionTest, aPictureDamagedInsideItsDataIsReported) {
    const std::string good = kelvarotest::encodeJpeg(kelvarotest::gradientImage(640, 480, 0));
    std::string damaged = kelvarotest::encodeJpeg(kelvarotest::gradientImage(640, 480, 2));
    const size_t scan = damaged.find("\xFF\xDA");
    const size_t middle = (scan + damaged.size()) / 2;
    damaged[middle] = '\xFF';
    damaged[middle + 1] = '\xC8';
    kelvarotest::writeFile(folder / "pair.mpo", kelvarotest::makeMpo(good, damaged));
    selectLoreo();
    mainWindow().bildpfad1 = framework::make<framework::FolderItem>(folder / "pair.mpo")->ShellPath();
    runExiftool();
    ASSERT_TRUE(waitForCompletions(2));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].find("could not be extracted"), std::string::npos);
    EXPECT_NE(dialogs->messages[0].find(folder / "pair.mpo"), std::string::npos);
    EXPECT_TRUE(mainWindow().control<Canvas>("Canvas1")->Backdrop());
    EXPECT_FALSE(mainWindow().control<Canvas>("Canvas2")->Backdrop());
}

TEST_F(ExtractionTest, pressedTwiceQuicklyTheSecondReplacesTheFirst) {
    Window1 &w = mainWindow();
    w.bildpfad1 = place("sugarshack.mpo", folder / "a.mpo");
    w.bildpfad2 = place("frozenpond.mpo", folder / "b.mpo");
    runExiftool();
    const framework::Ref<MyCmd> earlier = w.pMyCmd;
    runExiftool();
    EXPECT_NE(w.pMyCmd, earlier);
    EXPECT_EQ(w.Rprogress, 1);
    ASSERT_TRUE(waitForCompletions(4));
    // Let the replaced runners' commands end too; they must not call into anything gone.
    waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(w.control<Canvas>("Canvas4")->Backdrop());
}

TEST_F(ExtractionTest, runnerWithAShortTimeOutCompletesLikeAnyOther) {
    auto runner = framework::make<MyCmd>(framework::InterfaceRef<ifMyCmd>(counting));
    runner->TimeOut = 200;
    runner->Execute("sleep 30");
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_FALSE(runner->IsRunning());
    // Ended by the time-out, long before its 30 s were up: killed, not finished by itself.
    EXPECT_EQ(runner->ErrorCode(), 128 + SIGKILL);
}

struct ExiftoolErrorCase {
    const char *name;
    void (*prepare)(const std::string &mpo);  // makes the file and what lies beside it
    const char *says;                          // exiftool's line, or its start
};

void PrintTo(const ExiftoolErrorCase &c, std::ostream *os) { *os << c.name; }

class ExiftoolErrorLine : public ExtractionTest,
                          public ::testing::WithParamInterface<ExiftoolErrorCase> {};

TEST_P(ExiftoolErrorLine, reachesTheFailureMessage) {
    const ExiftoolErrorCase &c = GetParam();
    const std::string mpo = folder / "pair.mpo";
    c.prepare(mpo);
    selectLoreo();
    mainWindow().bildpfad1 = framework::make<framework::FolderItem>(mpo)->ShellPath();
    runExiftool();
    ASSERT_TRUE(waitForCompletions(2));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].find(c.says), std::string::npos) << dialogs->messages[0];
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ExiftoolErrorLine,
    ::testing::Values(
        ExiftoolErrorCase{"notAnMpoFile",
                          [](const std::string &mpo) {
                              kelvarotest::writeFile(mpo, "a note, not a picture\n");
                          },
                          "Error: Not a valid MPO"},
        ExiftoolErrorCase{"cutShort",
                          [](const std::string &mpo) {
                              kelvarotest::writeFile(
                                  mpo, kelvarotest::readFile(fixture("sugarshack.mpo")).substr(0, 100));
                          },
                          "Error: Corrupted JPEG image"},
        ExiftoolErrorCase{"damagedRightPictureInTheWay",
                          [](const std::string &mpo) {
                              std::filesystem::copy_file(fixture("sugarshack.mpo"), mpo);
                              kelvarotest::writeFile(baseName(mpo) + "R.jpg", "damaged");
                          },
                          "R.jpg' already exists"}),
    [](const auto &info) { return std::string(info.param.name); });

// An extraction whose command ends badly says how it ended, what became of each picture and
// what the command said; the commands here stand in for exiftool.
struct EndingCase {
    const char *name;
    const char *command;
    int32_t timeOut;
    const char *says;
};

void PrintTo(const EndingCase &c, std::ostream *os) { *os << c.name; }

class ExtractionEndingTest : public ExtractionTest,
                             public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ExtractionEndingTest, reportSaysHowTheCommandEnded) {
    const EndingCase &c = GetParam();
    const std::string mpo = place("sugarshack.mpo", folder / "a.mpo");
    const framework::Ref<MyCmd> runner = startOneRunner(mpo, 0);
    runner->TimeOut = c.timeOut;
    runner->Execute(c.command);
    ASSERT_TRUE(waitForCompletions(1));
    ASSERT_EQ(reports->size(), 1u);
    const std::string &message = reports->front();
    EXPECT_NE(message.find(folder / "a.mpo could not be extracted."), std::string::npos) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_NE(message.find(folder / "aR.jpg does not exist."), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ExtractionEndingTest,
    ::testing::Values(
        EndingCase{"timeOut", "sleep 30", 1000, "exiftool was stopped after 1 s"},
        EndingCase{"signal", "kill -TERM $$", 0, "exiftool was ended by signal 15."},
        EndingCase{"errorLine", "echo 'Error: File not found - a.mpo'; exit 1", 0,
                   "exiftool says: Error: File not found - a.mpo"},
        EndingCase{"shellCannotCreate", "echo 'sh: 1: cannot create aL.jpg: Permission denied'", 0,
                   "exiftool says: sh: 1: cannot create aL.jpg: Permission denied"}),
    [](const auto &info) { return std::string(info.param.name); });

// At shut-down the running commands are ended and give no completion; the empty left picture
// that the shell made for one still goes.
TEST_F(ExtractionTest, shutDownMidExtractionLeavesNoEmptyPicture) {
    const std::string bin = folder / "bin";
    std::filesystem::create_directory(bin);
    kelvarotest::writeFile(bin + "/exiftool", "#!/bin/sh\nsleep 30\n");
    chmod((bin + "/exiftool").c_str(), 0755);
    usePath(bin + ":/usr/bin:/bin");
    selectLoreo();
    mainWindow().bildpfad1 = place("sugarshack.mpo", folder / "a.mpo");
    runExiftool();
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(folder / "aL.jpg"); }));
    framework::RuntimeEndChildProcesses();
    ExtractionRun::endAll();
    EXPECT_FALSE(std::filesystem::exists(folder / "aL.jpg"));
    EXPECT_FALSE(mainWindow().pMyCmd->IsRunning());
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
    EXPECT_EQ(counting->completions, 0);
}

// exiftool's -o never overwrites: a right picture left from an earlier photo of the same name is
// named, with exiftool's refusal, and not taken for the new file's, however new its date.
TEST_F(ExtractionTest, rightPictureOfAnotherPhotoIsReportedNotKept) {
    selectLoreo();
    const std::string right = folder / "aR.jpg";
    kelvarotest::writeFile(right, kelvarotest::readFile(fixture("frozenpond.mpo")));
    mainWindow().bildpfad1 = place("sugarshack.mpo", folder / "a.mpo");
    std::filesystem::last_write_time(
        right, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    runExiftool();
    ASSERT_TRUE(waitForCompletions(2));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const std::string &message = dialogs->messages[0];
    EXPECT_NE(message.find(right + " was not replaced: it existed already and is not the first "
                                   "picture of " + folder / "a.mpo"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Please move it away and run exiftool again."), std::string::npos)
        << message;
    EXPECT_NE(message.find("already exists"), std::string::npos) << message;
}

// A camera clock ahead, or card times read in another time zone: the MPO file is dated in the
// future, and its pictures are still its own, extracted again or not.
TEST_F(ExtractionTest, mpoFileDatedAheadIsExtractedWithoutAWord) {
    selectLoreo();
    mainWindow().bildpfad1 = place("sugarshack.mpo", folder / "a.mpo");
    std::filesystem::last_write_time(
        folder / "a.mpo", std::filesystem::file_time_type::clock::now() + std::chrono::hours(2));
    runExiftool();
    ASSERT_TRUE(waitForCompletions(2));
    runExiftool();
    ASSERT_TRUE(waitForCompletions(4));
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
    EXPECT_TRUE(mainWindow().control<Canvas>("Canvas2")->Backdrop());
}

// exiftool rewrites an MPO file whose metadata the user edits: the file is newer than its pictures,
// which are still its own and print.
TEST_F(ExtractionTest, picturesPrintAfterTheMpoFilesMetadataIsEdited) {
    selectLoreo();
    mainWindow().bildpfad1 = place("sugarshack.mpo", folder / "a.mpo");
    runExiftool();
    ASSERT_TRUE(waitForCompletions(2));
    const std::string edit = "exiftool -q -overwrite_original -Artist=someone " +
                             mainWindow().bildpfad1;
    ASSERT_EQ(std::system(edit.c_str()), 0);
    std::filesystem::last_write_time(folder / "aR.jpg", std::filesystem::last_write_time(
                                                            folder / "a.mpo") - std::chrono::hours(1));
    for (const size_t position : {0, 1})
        EXPECT_EQ(storedIn(pictureShellPath(mainWindow().bildpfad1, position),
                           mainWindow().bildpfad1, position),
                  framework::StoredPicture::Same)
            << position;
    mainWindow().process2();
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
    EXPECT_TRUE(std::filesystem::exists(folder / "aD.jpg"));
}

// A plain JPEG named .mpo holds no second picture for exiftool to write: both the extraction and
// the print say so, rather than send the user to run exiftool again.
TEST_F(ExtractionTest, plainJpegNamedMpoSaysItHoldsOnePicture) {
    selectLoreo();
    kelvarotest::writeFile(folder / "plain.mpo",
                           kelvarotest::encodeJpeg(kelvarotest::gradientImage(64, 48, 0)));
    mainWindow().bildpfad1 = framework::make<framework::FolderItem>(folder / "plain.mpo")->ShellPath();
    runExiftool();
    ASSERT_TRUE(waitForCompletions(2));
    mainWindow().process2();
    ASSERT_EQ(dialogs->messages.size(), 2u);
    const std::string why =
        folder / "plainL.jpg does not exist: " + folder / "plain.mpo holds one picture only";
    for (const std::string &message : dialogs->messages) {
        EXPECT_NE(message.find(why), std::string::npos) << message;
        EXPECT_EQ(message.find("please run exiftool first"), std::string::npos) << message;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "plainD.jpg"));
}

// A stand-in for exiftool that writes the start of its picture, then takes its time: what a
// slow disk or a large file looks like from the program.
class SlowExtractionTest : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        const std::string bin = folder / "bin";
        std::filesystem::create_directory(bin);
        kelvarotest::writeFile(bin + "/exiftool", "#!/bin/sh\n"
                                                  "if [ \"$3\" = -o ]; then printf part >\"$4\"; "
                                                  "else printf part; fi\n"
                                                  "sleep 30\n");
        chmod((bin + "/exiftool").c_str(), 0755);
        usePath(bin + ":/usr/bin:/bin");
        selectLoreo();
        mainWindow().bildpfad1 = place("sugarshack.mpo", folder / "a.mpo");
    }
    // Both pictures hold what the stand-in writes: a left picture of before counts only once the
    // shell has cut it and the stand-in has written into it.
    bool bothPicturesBegun() {
        const auto holdsPart = [&](const char *name) {
            return std::filesystem::exists(folder / name) &&
                   kelvarotest::readFile(folder / name) == "part";
        };
        return waitUntil([&] { return holdsPart("aR.jpg") && holdsPart("aL.jpg"); });
    }
};

// "process jpg" while the extraction of its file still runs makes no print of pictures that are
// not written whole, and says why.
TEST_F(SlowExtractionTest, printWhileTheExtractionRunsWaitsForIt) {
    runExiftool();
    ASSERT_TRUE(bothPicturesBegun());
    QTest::mouseClick(mainWindow().controlByName("PushButton6")->widget(), Qt::LeftButton);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].find("exiftool is still extracting the pictures of these "
                                        "files; please wait until it has finished"),
              std::string::npos)
        << dialogs->messages[0];
    EXPECT_NE(dialogs->messages[0].find(folder / "a.mpo"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "aD.jpg"));
    EXPECT_EQ(mainWindow().Pprogress, 0);
    framework::RuntimeEndChildProcesses();
    ExtractionRun::endAll();
}

// "process list" clicked while "exiftool list" still extracts the same list: no item is printed
// from pictures not written whole, and none is sent to run exiftool.
TEST_F(SlowExtractionTest, processListWhileExiftoolListRunsWaitsForIt) {
    const std::string second = place("frozenpond.mpo", folder / "b.mpo");
    mainWindow().control<framework::TextArea>("dropfeld")->setText(mainWindow().bildpfad1 + "\r" +
                                                                    second + "\r");
    std::string told;
    QTimer::singleShot(300, QCoreApplication::instance(), [&] {
        ASSERT_TRUE(bothPicturesBegun());
        QTest::mouseClick(mainWindow().controlByName("PushButton9")->widget(), Qt::LeftButton);
        for (const std::string &message : dialogs->messages)
            told += message + "\n";
        framework::RuntimeEndChildProcesses();
        ExtractionRun::endAll();
        mainWindow().Close();
    });
    QTest::mouseClick(mainWindow().controlByName("PushButton8")->widget(), Qt::LeftButton);
    EXPECT_NE(told.find("exiftool is still extracting the pictures of these files; please wait "
                        "until it has finished, then try again:\n" + folder / "a.mpo"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("\"exiftool list\" is still extracting the files of the list"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find(folder / "bR.jpg"), std::string::npos) << told;
    EXPECT_EQ(told.find("please run exiftool first"), std::string::npos) << told;
    EXPECT_FALSE(std::filesystem::exists(folder / "aD.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "bD.jpg"));
}

// A picture that its command still writes is not whole: another command's completion leaves its
// thumbnail as it was, and the picture shows once its own command has completed.
TEST_F(ExtractionTest, aPictureStillBeingWrittenIsNotShownAtAnotherCompletion) {
    const std::string bin = folder / "bin";
    std::filesystem::create_directory(bin);
    kelvarotest::writeFile(folder / "right.jpg",
                           kelvarotest::encodeJpeg(kelvarotest::gradientImage(40, 30, 3)));
    kelvarotest::writeFile(bin + "/exiftool", "#!/bin/sh\n"
                                              "if [ \"$3\" = -o ]; then cp " + folder / "right.jpg" +
                                                  " \"$4\"; exit 0; fi\n"
                                              "printf part; sleep 30\n");
    chmod((bin + "/exiftool").c_str(), 0755);
    usePath(bin + ":/usr/bin:/bin");
    selectLoreo();
    mainWindow().bildpfad1 = place("sugarshack.mpo", folder / "a.mpo");
    const auto shownBefore = framework::Picture::New(8, 6, 32);
    mainWindow().ui().Canvas2->setBackdrop(shownBefore);
    runExiftool();
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_TRUE(mainWindow().ui().Canvas1->Backdrop()) << "the right picture, written whole";
    EXPECT_EQ(mainWindow().ui().Canvas2->Backdrop(), shownBefore) << "the left one, still written";
    mainWindow().pMyCmd2->Close();
    ASSERT_TRUE(waitForCompletions(2));
    EXPECT_NE(mainWindow().ui().Canvas2->Backdrop(), shownBefore) << "its own completion shows it";
    ExtractionRun::endAll();
}

// Quitting while exiftool writes ends its commands; the pictures they were writing go, unless
// they existed before (the left one is rewritten in place by the shell's ">").
TEST_F(SlowExtractionTest, quittingMidExtractionLeavesNoCutShortPicture) {
    for (const bool leftExisted : {false, true}) {
        std::filesystem::remove(folder / "aR.jpg");
        if (leftExisted)
            kelvarotest::writeFile(folder / "aL.jpg", "the left picture of before");
        runExiftool();
        ASSERT_TRUE(bothPicturesBegun());
        framework::RuntimeEndChildProcesses();
        ExtractionRun::endAll();
        EXPECT_FALSE(std::filesystem::exists(folder / "aR.jpg")) << leftExisted;
        EXPECT_EQ(std::filesystem::exists(folder / "aL.jpg"), leftExisted);
    }
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
    EXPECT_EQ(counting->completions, 0);
}

// A command that runs past its time-out is ended: its picture goes if it is new; one that existed
// before stays, and the report says to move it away.
struct CutShortCase {
    const char *name;
    size_t position;  // the picture the command writes: 0 right, 1 left
    bool existed;
    const char *says;
};

void PrintTo(const CutShortCase &c, std::ostream *os) { *os << c.name; }

class CutShortTest : public ExtractionTest, public ::testing::WithParamInterface<CutShortCase> {};

TEST_P(CutShortTest, pictureOfACommandEndedByItsTimeOut) {
    const CutShortCase &c = GetParam();
    const std::string mpo = place("sugarshack.mpo", folder / "a.mpo");
    const std::string picture = folder / (c.position == 0 ? "aR.jpg" : "aL.jpg");
    if (c.existed)
        kelvarotest::writeFile(picture, "a picture of before");
    const framework::Ref<MyCmd> runner = startOneRunner(mpo, c.position);
    runner->TimeOut = 1000;
    runner->Execute("printf part >" + framework::make<framework::FolderItem>(picture)->ShellPath() +
                    "; sleep 30");
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_EQ(std::filesystem::exists(picture), c.existed);
    ASSERT_EQ(reports->size(), 1u);
    const std::string &message = reports->front();
    EXPECT_NE(message.find("exiftool was stopped after 1 s"), std::string::npos) << message;
    EXPECT_NE(message.find(picture + c.says), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CutShortTest,
    ::testing::Values(
        CutShortCase{"newRightPicture", 0, false, " does not exist."},
        CutShortCase{"newLeftPicture", 1, false, " does not exist."},
        CutShortCase{"rightPictureOfBefore", 0, true,
                     " was not replaced: it existed already and is not a JPEG picture. Please "
                     "move it away and run exiftool again."},
        CutShortCase{"leftPictureOfBefore", 1, true,
                     " existed already and is not a JPEG picture: exiftool was ended while it "
                     "wrote it. Please move it away and run exiftool again."}),
    [](const auto &info) { return std::string(info.param.name); });

// A left picture of before that a command rewrote and ran to its end is named for what it holds:
// no command was ended while it wrote it.
TEST_F(ExtractionTest, leftPictureOfBeforeRewrittenByAFinishedCommandIsNotSaidToBeCutShort) {
    const std::string mpo = place("sugarshack.mpo", folder / "a.mpo");
    const std::string picture = folder / "aL.jpg";
    kelvarotest::writeFile(picture, "a picture of before");
    const framework::Ref<MyCmd> runner = startOneRunner(mpo, 1);
    runner->Execute("printf part >" + framework::make<framework::FolderItem>(picture)->ShellPath());
    ASSERT_TRUE(waitForCompletions(1));
    ASSERT_EQ(reports->size(), 1u);
    EXPECT_EQ(reports->front(), "The pictures of " + folder / "a.mpo" + " could not be extracted.\n" +
                                    folder / "aR.jpg does not exist.\n" + picture +
                                    " is not a JPEG picture.");
}

// What the source is when the commands are about to start counts, not what it was when chosen;
// and the commands write only plain files: a name taken by a link, which the shell's ">" or
// exiftool would follow, or by a folder, stops the extraction before any command runs.
struct RefusalCase {
    const char *name;
    void (*prepare)(const std::string &folder);  // beside or in place of folder/a.mpo
    const char *says;                            // with {folder}
};

void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class RefusedExtractionTest : public ExtractionTest,
                              public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedExtractionTest, startsNoCommandAndTouchesNoFile) {
    const RefusalCase &c = GetParam();
    selectLoreo();
    mainWindow().bildpfad1 = place("sugarshack.mpo", folder / "a.mpo");
    kelvarotest::writeFile(folder / "mine.txt", "a file of the user's");
    c.prepare(folder.path());
    runExiftool();
    std::string says = c.says;
    for (size_t at; (at = says.find("{folder}")) != std::string::npos;)
        says.replace(at, 8, folder.path());
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].find(says), std::string::npos) << dialogs->messages[0];
    EXPECT_FALSE(mainWindow().pMyCmd);
    EXPECT_EQ(mainWindow().Rprogress, 0);
    EXPECT_EQ(kelvarotest::readFile(folder / "mine.txt"), "a file of the user's");
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere.jpg"));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedExtractionTest,
    ::testing::Values(
        RefusalCase{"sourceReplacedByAPipe",
                    [](const std::string &f) {
                        std::filesystem::remove(f + "/a.mpo");
                        mkfifo((f + "/a.mpo").c_str(), 0644);
                    },
                    "These files cannot be extracted:\n{folder}/a.mpo: not a plain file"},
        RefusalCase{"sourceReplacedByAFolder",
                    [](const std::string &f) {
                        std::filesystem::remove(f + "/a.mpo");
                        std::filesystem::create_directory(f + "/a.mpo");
                    },
                    "{folder}/a.mpo: a folder, not a file"},
        RefusalCase{"sourceGone",
                    [](const std::string &f) { std::filesystem::remove(f + "/a.mpo"); },
                    "{folder}/a.mpo: no such file"},
        RefusalCase{"leftNameLinksToAFileOfTheUser",
                    [](const std::string &f) {
                        std::filesystem::create_symlink(f + "/mine.txt", f + "/aL.jpg");
                    },
                    "these names are taken by links or other things that are not; please move "
                    "them away and try again:\n{folder}/aL.jpg"},
        RefusalCase{"rightNameLinksNowhere",
                    [](const std::string &f) {
                        std::filesystem::create_symlink(f + "/elsewhere.jpg", f + "/aR.jpg");
                    },
                    "\n{folder}/aR.jpg"},
        RefusalCase{"rightNameIsAFolder",
                    [](const std::string &f) { std::filesystem::create_directory(f + "/aR.jpg"); },
                    "\n{folder}/aR.jpg"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvaro::testing
