// The list mode: drops onto the drop field, which items the two buttons hand to which step, and
// whole runs with the real steps.
#include "appfixture.h"
#include "dropping.h"
#include "eventwait.h"
#include "extractionrun.h"
#include "tempfolder.h"

#include "framework/strings.h"

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include <sys/resource.h>
#include <sys/stat.h>

namespace kelvaro::testing {
namespace {

using framework::TextArea;

const std::string CR = "\r";

// A main window whose four steps only record what they were handed.
class RecordingWindow : public Window1 {
public:
    std::vector<std::string> calls;
    void Runexif() override { calls.push_back("Runexif " + bildpfad1 + " " + bildpfad2); }
    void Runexif2() override { calls.push_back("Runexif2 " + bildpfad1); }
    void process() override { calls.push_back("process " + bildpfad1 + " " + bildpfad2); }
    void process2() override { calls.push_back("process2 " + bildpfad1); }
};

class ListModeTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        auto w = framework::make<RecordingWindow>();
        w->Constructor();
        recording = w.get();
        window = w;
    }
    void setList(const std::string &text) {
        mainWindow().control<TextArea>("dropfeld")->setText(text);
    }
    std::string listText() { return mainWindow().control<TextArea>("dropfeld")->Text(); }
    bool dropFiles(const std::vector<std::string> &paths) {
        return kelvarotest::dropOn(mainWindow().controlByName("dropfeld")->widget(),
                                   kelvarotest::filesData(paths));
    }
    std::string mpo(const std::string &name) {
        kelvarotest::writeFile(folder / name, "mpo");
        return folder / name;
    }
    std::string shell(const std::string &path) {
        return framework::make<framework::FolderItem>(path)->ShellPath();
    }
    // The shell path of an MPO file of that name in the test's folder, made for the call.
    std::string pathOf(const std::string &name) { return shell(mpo(name)); }
    // The calls with each word p0, p1, ... replaced by pathOf that word.
    std::vector<std::string> withPaths(const std::vector<std::string> &calls) {
        std::vector<std::string> out;
        for (const std::string &call : calls) {
            std::string expanded;
            for (const std::string &word : framework::Split(call, " "))
                expanded += (expanded.empty() ? "" : " ") +
                            (word.starts_with('p') && word.size() == 2 ? pathOf(word) : word);
            out.push_back(expanded);
        }
        return out;
    }

    RecordingWindow *recording = nullptr;
    kelvarotest::TempFolder folder;
};

TEST_F(ListModeTest, dropsAppendOneShellPathPerLine) {
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE7\xAB\x8B\xE4\xBD\x93.mpo";
    ASSERT_TRUE(dropFiles({mpo("a.mpo"), mpo("b c.mpo"), mpo("d.MPO"), mpo(utf8)}));
    EXPECT_EQ(listText(), shell(folder / "a.mpo") + CR + shell(folder / "b c.mpo") + CR +
                              shell(folder / "d.MPO") + CR + shell(folder / utf8) + CR);
    EXPECT_NE(listText().find("/Gr\xC3\xBC\xC3\x9F" "e\\ \xE2\x80\x93\\ \xE7\xAB\x8B"),
              std::string::npos)
        << "a UTF-8 name stands in the list as the user reads it";
}

// A drop after "process list" or after a line typed without Return gives each file a line of its
// own; a drop whose files are all left out changes nothing.
TEST_F(ListModeTest, droppedFilesGetLinesOfTheirOwnWhateverTheFieldHolds) {
    const std::string a = shell(mpo("a.mpo")), typed = shell(mpo("typed.mpo"));
    const std::string refused = mpo("no-break\xC2\xA0space.mpo");
    const struct {
        std::string before, dropped, after;
    } cases[] = {
        {"done", folder / "a.mpo", a + CR},
        {typed, folder / "a.mpo", typed + CR + a + CR},
        {typed + CR, folder / "a.mpo", typed + CR + a + CR},
        {"done" + CR, folder / "a.mpo", "done" + CR + a + CR},
        {"done", refused, "done"},
        {typed, refused, typed},
    };
    for (const auto &c : cases) {
        setList(c.before);
        ASSERT_TRUE(dropFiles({c.dropped}));
        EXPECT_EQ(listText(), c.after) << c.before << " + " << c.dropped;
    }
}

// Names that the field would cut or change: line breaks, the separators and frame marks that the
// field turns into line breaks, a no-break space that it turns into a plain one, non-UTF-8 bytes.
TEST_F(ListModeTest, namesTheListCannotHoldAreLeftOutAndSaidSo) {
    const std::vector<std::string> refused = {
        "new\nline.mpo", "carriage\rreturn.mpo", "bytes\xFF\xFE.mpo",
        "no-break\xC2\xA0space.mpo", "line\xE2\x80\xA8separator.mpo",
        "paragraph\xE2\x80\xA9separator.mpo", "frame\xEF\xB7\x90mark.mpo"};
    std::vector<std::string> dropped = {mpo("a.mpo")};
    for (const std::string &name : refused)
        dropped.push_back(mpo(name));
    dropped.push_back(mpo("b.mpo"));
    ASSERT_TRUE(dropFiles(dropped));
    EXPECT_EQ(listText(), shell(folder / "a.mpo") + CR + shell(folder / "b.mpo") + CR);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    for (const std::string &name : refused)
        EXPECT_NE(dialogs->messages[0].find(name), std::string::npos) << name;
}

struct RunCase {
    const char *name;
    bool loreo;
    bool processList;
    int paths;
    bool finalReturn;
    std::vector<std::string> calls;  // with paths p0, p1, ...
    const char *message;             // the list is too short to run: the one message
    std::vector<std::string> unused = {};  // the paths that the run's one message names
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class ListRunTest : public ListModeTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ListRunTest, handsOverTheItemsOfTheList) {
    const RunCase &c = GetParam();
    if (c.loreo)
        mainWindow().RadioButton1_Action();
    std::string text;
    for (int i = 0; i < c.paths; ++i) {
        if (i > 0)
            text += CR;
        text += pathOf('p' + std::to_string(i));
    }
    if (c.finalReturn && c.paths > 0)
        text += CR;
    setList(text);
    QTest::mouseClick(
        mainWindow().controlByName(c.processList ? "PushButton9" : "PushButton8")->widget(),
        Qt::LeftButton);
    EXPECT_EQ(recording->calls, withPaths(c.calls));
    if (c.message) {
        EXPECT_EQ(dialogs->messages, std::vector<std::string>{c.message});
        EXPECT_EQ(listText(), text);
        return;
    }
    EXPECT_EQ(listText(), c.processList ? "done" : text);
    if (c.unused.empty()) {
        EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
        return;
    }
    ASSERT_EQ(dialogs->messages.size(), 1u);
    for (int i = 0; i < c.paths; ++i) {
        const std::string p = "p" + std::to_string(i);
        const bool unused = std::find(c.unused.begin(), c.unused.end(), p) != c.unused.end();
        EXPECT_EQ(dialogs->messages[0].find("\n" + pathOf(p) + ": ") != std::string::npos, unused)
            << p << " in " << dialogs->messages[0];
    }
}

const char *const morePhotoscope = "please drag more than 2 mpo files into the drop field";
const char *const oneLoreo = "please drag one mpo file into the drop field";

INSTANTIATE_TEST_SUITE_P(
    Counts, ListRunTest,
    ::testing::Values(
        RunCase{"photoscopeTwo", false, false, 2, true, {"Runexif p0 p1"}, nullptr},
        RunCase{"photoscopeThree", false, false, 3, true, {"Runexif p0 p1"}, nullptr, {"p2"}},
        RunCase{"photoscopeFive", false, true, 5, true, {"process p0 p1", "process p2 p3"},
                nullptr, {"p4"}},
        RunCase{"photoscopeFour", false, true, 4, true, {"process p0 p1", "process p2 p3"},
                nullptr},
        RunCase{"photoscopeOne", false, false, 1, true, {}, morePhotoscope},
        RunCase{"photoscopeEmpty", false, true, 0, true, {}, morePhotoscope},
        RunCase{"photoscopeTwoTyped", false, false, 2, false, {}, morePhotoscope},
        RunCase{"photoscopeFourTyped", false, true, 4, false, {"process p0 p1"}, nullptr,
                {"p2", "p3"}},
        RunCase{"photoscopeThreeTyped", false, true, 3, false, {"process p0 p1"}, nullptr,
                {"p2"}},
        RunCase{"loreoOne", true, false, 1, true, {"Runexif2 p0"}, nullptr},
        RunCase{"loreoThree", true, true, 3, true,
                {"process2 p0", "process2 p1", "process2 p2"}, nullptr},
        RunCase{"loreoEmpty", true, false, 0, true, {}, oneLoreo},
        RunCase{"loreoOneTyped", true, true, 1, false, {}, oneLoreo},
        RunCase{"loreoThreeTyped", true, false, 3, false, {"Runexif2 p0", "Runexif2 p1"},
                nullptr, {"p2"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A main window whose extraction sets its flag and has it cleared later by a timer, as a runner's
// completion would; it notes the flag that each start found.
class SlowExtraction : public RecordingWindow {
public:
    explicit SlowExtraction(int clearAfterMilliseconds) : clearAfter(clearAfterMilliseconds) {}
    void Runexif2() override {
        flagsAtStart.push_back(Rprogress);
        RecordingWindow::Runexif2();
        Rprogress = 1;
        clear = framework::make<ClearLater>(this);
    }
    std::vector<int32_t> flagsAtStart;

private:
    struct ClearLater : framework::Timer {
        explicit ClearLater(SlowExtraction *w) : w(w) {
            setMode(ModeSingle), setPeriod(w->clearAfter);
        }
        void Action() override { w->Rprogress = 0; }
        SlowExtraction *w;
    };
    int clearAfter;
    framework::Ref<ClearLater> clear;
};

// The test's window replaced by a SlowExtraction in the loreo layout.
framework::Ref<SlowExtraction> slowExtractionIn(framework::Ref<Window1> &window,
                                                int clearAfterMilliseconds) {
    window->Close();
    auto w = framework::make<SlowExtraction>(clearAfterMilliseconds);
    w->Constructor();
    window = w;
    w->RadioButton1_Action();
    return w;
}

// The processor time this thread has used, in seconds.
double threadProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(ListModeTest, nextItemWaitsUntilTheFlagIsClear) {
    auto w = slowExtractionIn(window, 30);
    setList(pathOf("p0") + CR + pathOf("p1") + CR);
    w->PushButton8_Action();
    EXPECT_EQ(w->calls, withPaths({"Runexif2 p0", "Runexif2 p1"}));
    EXPECT_EQ(w->flagsAtStart, (std::vector<int32_t>{0, 0}));
}

TEST_F(ListModeTest, waitingForTheFlagSleepsRatherThanSpins) {
    auto w = slowExtractionIn(window, 400);
    setList(pathOf("p0") + CR + pathOf("p1") + CR);
    const auto wallStart = std::chrono::steady_clock::now();
    const double processorStart = threadProcessorSeconds();
    w->PushButton8_Action();
    const double processor = threadProcessorSeconds() - processorStart;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    ASSERT_EQ(w->calls.size(), 2u);
    // A wait that spins keeps the processor busy for most of its time (over 90 % measured), also on
    // a loaded machine; one that sleeps until an event comes uses a small part of it (2-10 %
    // measured, the most when the machine is loaded), so the bound sits well between the two.
    EXPECT_LT(processor, 0.3 * wall.count())
        << processor << " s of processor time in " << wall.count() << " s";
}

// The user closes the window while a step of the list runs: no further item starts, and the list
// is not marked "done".
TEST_F(ListModeTest, closingTheWindowDuringARunStartsNoFurtherItem) {
    struct ClosingWindow : RecordingWindow {
        void process2() override {
            RecordingWindow::process2();
            Close();
        }
    };
    window->Close();
    auto w = framework::make<ClosingWindow>();
    w->Constructor();
    window = w;
    w->RadioButton1_Action();
    const std::string list = pathOf("p0") + CR + pathOf("p1") + CR + pathOf("p2") + CR;
    setList(list);
    QTest::mouseClick(w->controlByName("PushButton9")->widget(), Qt::LeftButton);
    EXPECT_EQ(w->calls, withPaths({"process2 p0"}));
    EXPECT_EQ(listText(), list);
}

// "exiftool list" waits for the reports of its extractions, but not past the closing of the
// window: it then ends without a message.
TEST_F(ListModeTest, closingTheWindowEndsTheWaitForTheLastReport) {
    struct UnreportedExtraction : RecordingWindow {
        std::function<void(const std::string &)> report;
        void Runexif2() override {
            RecordingWindow::Runexif2();
            report = takeStepMessages().later();
        }
    };
    window->Close();
    auto w = framework::make<UnreportedExtraction>();
    w->Constructor();
    window = w;
    w->RadioButton1_Action();
    setList(pathOf("p0") + CR);
    QTimer closing, reporting;
    QObject::connect(&closing, &QTimer::timeout, [&] { w->Close(); });
    // Ends the wait should the run not end at the closing.
    bool reported = false;
    QObject::connect(&reporting, &QTimer::timeout, [&] {
        reported = true;
        w->report("the report");
    });
    for (auto [timer, milliseconds] : {std::pair{&closing, 50}, {&reporting, 5000}}) {
        timer->setSingleShot(true);
        timer->start(milliseconds);
    }
    w->PushButton8_Action();
    EXPECT_FALSE(reported) << "the run waited past the closing of the window";
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
}

// A list button clicked again while its own run waits for a step starts no second run inside it.
TEST_F(ListModeTest, listButtonClickedAgainDuringItsRunDoesNothing) {
    struct ClickingWindow : RecordingWindow {
        void Runexif2() override {
            RecordingWindow::Runexif2();
            if (calls.size() == 1)
                QTest::mouseClick(controlByName("PushButton8")->widget(), Qt::LeftButton);
        }
    };
    window->Close();
    auto w = framework::make<ClickingWindow>();
    w->Constructor();
    window = w;
    w->RadioButton1_Action();
    setList(pathOf("p0") + CR + pathOf("p1") + CR);
    QTest::mouseClick(w->controlByName("PushButton8")->widget(), Qt::LeftButton);
    EXPECT_EQ(w->calls, withPaths({"Runexif2 p0", "Runexif2 p1"}));
}

// A step that the user starts while a step of the list runs is no step of the list: its message
// shows at once, and the list's one message holds only what the list's own steps told.
TEST_F(ListModeTest, aStepStartedDuringAListsStepTellsItsOwnMessageAtOnce) {
    struct ClickingWindow : Window1 {
        framework::ScriptedDialogs *dialogs = nullptr;
        std::vector<size_t> messagesAfterTheClick;
        void process2() override {
            const StepMessages messages = takeStepMessages();
            const std::string item = bildpfad1;
            bildpfad1 = "";
            QTest::mouseClick(controlByName("PushButton1")->widget(), Qt::LeftButton);
            messagesAfterTheClick.push_back(dialogs->messages.size());
            messages.tell("no print of " + item);
        }
    };
    window->Close();
    auto w = framework::make<ClickingWindow>();
    w->Constructor();
    w->dialogs = dialogs;
    window = w;
    w->RadioButton1_Action();
    setList(pathOf("p0") + CR + pathOf("p1") + CR);
    QTest::mouseClick(w->controlByName("PushButton9")->widget(), Qt::LeftButton);
    EXPECT_EQ(w->messagesAfterTheClick, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(dialogs->messages,
              (std::vector<std::string>{"please select mpo", "please select mpo",
                                        "no print of " + pathOf("p0") + "\n\nno print of " +
                                            pathOf("p1")}));
}

// The real steps: exiftool splits the files, the prints are saved, the list ends with "done".
class ListEndToEndTest : public AppTest {
protected:
    // "exiftool list" returns once the last item has started, and earlier items' commands may
    // run on; the prints need every picture written and every command ended.
    bool waitForPictures(const std::vector<std::string> &bases) {
        return kelvarotest::waitUntil(
            [&] {
                for (const std::string &base : bases)
                    if (ExtractionRun::extracting(shell(folder / (base + ".mpo"))))
                        return false;
                for (const std::string &base : bases)
                    for (const char *side : {"R.jpg", "L.jpg"})
                        if (!framework::Picture::Open(
                                framework::make<framework::FolderItem>(folder / (base + side))))
                            return false;
                return true;
            },
            60000);
    }
    std::string place(const char *fixture, const std::string &name) {
        std::filesystem::copy_file(std::string(KELVARO_FIXTURES_DIR) + "/mpo/" + fixture,
                                   folder / name);
        return shell(folder / name);
    }
    static std::string shell(const std::string &path) {
        return framework::make<framework::FolderItem>(path)->ShellPath();
    }
    // Every file below the test's folder with its bytes.
    std::map<std::string, std::string> files() {
        std::map<std::string, std::string> found;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(folder.path()))
            found[entry.path()] = entry.is_regular_file() ? kelvarotest::readFile(entry.path()) : "";
        return found;
    }
    kelvarotest::TempFolder folder;
};

// Typed lines that are no file's path as a drop writes it, or that name no plain file, never
// reach a step or the shell; the valid lines around them are handled as if they stood alone.
TEST_F(ListEndToEndTest, typedLinesThatNameNoPlainFileAreSkippedAndNamed) {
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    const std::string first = place("sugarshack.mpo", "a.mpo");
    const std::string last = place("frozenpond.mpo", "c.mpo");
    std::filesystem::create_directory(folder / "My Pictures");
    place("frozenpond.mpo", "My Pictures/b.mpo");
    place("frozenpond.mpo", "it's.mpo");
    kelvarotest::writeFile(folder / "My", "the file before the blank");
    std::filesystem::create_directory(folder / "dir.mpo");
    place("frozenpond.mpo", "dir.mpo/x.mpo");
    ASSERT_EQ(mkfifo((folder / "pipe.mpo").c_str(), 0644), 0);
    const std::vector<std::string> refused = {
        folder / "My Pictures/b.mpo",
        folder / "k;touch " + folder / "INJECTED;.mpo",
        folder / "it's.mpo",
        shell(folder / "dir.mpo"),
        shell(folder / "pipe.mpo"),
    };
    std::string list = first + CR;
    for (const std::string &line : refused)
        list += line + CR;
    list += last + CR;
    w.control<TextArea>("dropfeld")->setText(list);
    const auto before = files();

    w.PushButton8_Action();
    ASSERT_TRUE(waitForPictures({"a", "c"}));
    w.PushButton9_Action();

    ASSERT_EQ(dialogs->messages.size(), 2u) << "one message for each run";
    for (const std::string &message : dialogs->messages)
        for (const std::string &line : refused)
            EXPECT_NE(message.find("\n" + line + ": "), std::string::npos) << line << " in " << message;
    EXPECT_EQ(dialogs->messages[0], dialogs->messages[1]);
    auto after = files();
    for (const char *made : {"aR.jpg", "aL.jpg", "aD.jpg", "cR.jpg", "cL.jpg", "cD.jpg"})
        EXPECT_EQ(after.erase(folder / made), 1u) << made;
    EXPECT_EQ(after, before) << "no other file changed";
    EXPECT_EQ(w.control<TextArea>("dropfeld")->Text(), "done");
}

// Dropped files of any name go into the list as their shell paths, and both list buttons run
// over them without a command ever running from a name.
TEST_F(ListEndToEndTest, droppedNamesOfEveryKindMakeTheirPrintsAndRunNothing) {
    // An injected command would make the canary; names cannot hold its path, so they name it
    // through the environment the commands inherit.
    const std::string canary = folder / "canary";
    setenv("KELVARO_CANARY", canary.c_str(), 1);
    const std::vector<std::string> bases = {
        "with  blanks",
        "a&touch $KELVARO_CANARY&",
        "it's",
        "k;touch $KELVARO_CANARY;",
        "$(touch $KELVARO_CANARY)",
        "`touch $KELVARO_CANARY`",
        "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE7\xAB\x8B\xE4\xBD\x93",
        "UPPER",
    };
    std::vector<std::string> dropped;
    for (size_t i = 0; i < bases.size(); ++i) {
        const std::string name = bases[i] + (bases[i] == "UPPER" ? ".MPO" : ".mpo");
        place(i % 2 ? "frozenpond.mpo" : "sugarshack.mpo", name);
        dropped.push_back(folder / name);
    }
    Window1 &w = mainWindow();
    ASSERT_TRUE(kelvarotest::dropOn(w.controlByName("dropfeld")->widget(),
                                    kelvarotest::filesData(dropped)));
    std::string expected;
    for (const std::string &path : dropped)
        expected += shell(path) + CR;
    EXPECT_EQ(w.control<TextArea>("dropfeld")->Text(), expected);

    w.PushButton8_Action();
    ASSERT_TRUE(waitForPictures(bases));
    w.PushButton9_Action();
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
    for (size_t i = 0; i < bases.size(); ++i)
        EXPECT_EQ(std::filesystem::exists(folder / (bases[i] + "E.jpg")), i % 2 == 0) << bases[i];
    EXPECT_FALSE(std::filesystem::exists(canary));
    unsetenv("KELVARO_CANARY");
}

TEST_F(ListEndToEndTest, photoscopeListMakesOnePrintPerPair) {
    Window1 &w = mainWindow();
    const std::string list = place("sugarshack.mpo", "a.mpo") + CR +
                             place("frozenpond.mpo", "b.mpo") + CR +
                             place("frozenpond.mpo", "c.mpo") + CR +
                             place("sugarshack.mpo", "d.mpo") + CR;
    w.control<TextArea>("dropfeld")->setText(list);
    w.PushButton8_Action();
    ASSERT_TRUE(waitForPictures({"a", "b", "c", "d"}));
    w.PushButton9_Action();
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.front();
    EXPECT_TRUE(std::filesystem::exists(folder / "aE.jpg"));
    EXPECT_TRUE(std::filesystem::exists(folder / "cE.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "bE.jpg"));
    EXPECT_EQ(w.control<TextArea>("dropfeld")->Text(), "done");
    EXPECT_EQ(w.Pprogress, 0);
}

TEST_F(ListEndToEndTest, loreoListWithAnEmptyLineHandlesBothPaths) {
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    w.control<TextArea>("dropfeld")->setText(place("sugarshack.mpo", "a.mpo") + CR + CR +
                                             place("frozenpond.mpo", "b.mpo") + CR);
    w.PushButton8_Action();
    ASSERT_TRUE(waitForPictures({"a", "b"}));
    w.PushButton9_Action();
    EXPECT_EQ(dialogs->messages,
              (std::vector<std::string>{"please select mpo", "please select mpo"}));
    EXPECT_TRUE(std::filesystem::exists(folder / "aD.jpg"));
    EXPECT_TRUE(std::filesystem::exists(folder / "bD.jpg"));
    EXPECT_EQ(w.control<TextArea>("dropfeld")->Text(), "done");
}

// Every item's extraction reports, also when a later item's runners have replaced its own, and
// the run stops at none of them: once the last extraction has reported, one message names both
// failing files, and no empty picture is left behind.
TEST_F(ListEndToEndTest, exiftoolListTellsEveryFailingItemOnceAtItsEnd) {
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    const std::string list = place("sugarshack_no_data.mpo", "first.mpo") + CR +
                             place("sugarshack.mpo", "good.mpo") + CR +
                             place("sugarshack_ifd_offset.mpo", "last.mpo") + CR;
    w.control<TextArea>("dropfeld")->setText(list);
    w.PushButton8_Action();
    ASSERT_EQ(dialogs->messages.size(), 1u) << "one message, told when the run ends";
    const std::string &message = dialogs->messages[0];
    for (const char *name : {"first.mpo", "last.mpo"})
        EXPECT_NE(message.find(folder / name), std::string::npos) << name << " not in: " << message;
    EXPECT_EQ(message.find(folder / "good.mpo"), std::string::npos) << message;
    EXPECT_NE(message.find("Error reading MPImage2"), std::string::npos) << message;
    for (const char *side : {"R.jpg", "L.jpg"})
        EXPECT_TRUE(framework::Picture::Open(
            framework::make<framework::FolderItem>(folder / ("good" + std::string(side)))))
            << "the run ends after its last extraction: good" << side;
    for (const std::string &name : kelvarotest::entriesOf(folder.path()))
        EXPECT_GT(std::filesystem::file_size(folder / name), 0u) << name;
}

// "process list" stops at no refused print either: an empty line, a file without pictures and
// one whose picture is no JPEG are told in one message at the end, after the lines it skipped,
// and the prints between them are made.
TEST_F(ListEndToEndTest, processListTellsEveryRefusedPrintOnceAtItsEnd) {
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    const auto extracted = [&](const std::string &name) {
        const std::string mpo = place("sugarshack.mpo", name + ".mpo");
        for (const char *side : {"R.jpg", "L.jpg"})
            EXPECT_TRUE(framework::make<framework::FolderItem>(folder / (name + side))
                            ->SaveAsJPEG(framework::Picture::New(40, 30, 32)));
        return mpo;
    };
    const std::string good1 = extracted("good1"), good2 = extracted("good2");
    const std::string notJpeg = extracted("notjpeg");
    kelvarotest::writeFile(folder / "notjpegL.jpg", "not a picture");
    const std::string skipped = folder / "typed by hand.mpo";
    w.control<TextArea>("dropfeld")->setText(place("sugarshack.mpo", "none.mpo") + CR + good1 +
                                             CR + CR + notJpeg + CR + skipped + CR + good2 + CR);
    w.PushButton9_Action();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const std::string &message = dialogs->messages[0];
    const std::string parts[] = {folder / "noneR.jpg", "please select mpo",
                                 folder / "notjpegL.jpg is not a JPEG picture",
                                 "These lines of the list were skipped:\n" + skipped + ": "};
    size_t at = 0;
    for (const std::string &part : parts) {
        const size_t found = message.find(part, at);
        EXPECT_NE(found, std::string::npos) << part << " (in this order) not in: " << message;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "good1D.jpg"));
    EXPECT_TRUE(std::filesystem::exists(folder / "good2D.jpg"));
    EXPECT_EQ(w.control<TextArea>("dropfeld")->Text(), "done");
}

}  // namespace
}  // namespace kelvaro::testing
