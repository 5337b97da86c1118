// The list mode: drops onto the drop field, which items the two buttons hand to which step, and
// whole runs with the real steps.
#include "appfixture.h"
#include "dropping.h"
#include "eventwait.h"
#include "tempfolder.h"

#include "framework/strings.h"

#include <QTest>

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
    setList("done");
    ASSERT_TRUE(dropFiles({folder / "a.mpo"}));
    EXPECT_EQ(listText(), "done" + shell(folder / "a.mpo") + CR);
}

TEST_F(ListModeTest, namesWithALineBreakOrNotInUtf8AreLeftOutAndSaidSo) {
    ASSERT_TRUE(dropFiles({mpo("a.mpo"), mpo("new\nline.mpo"), mpo("carriage\rreturn.mpo"),
                           mpo("bytes\xFF\xFE.mpo"), mpo("b.mpo")}));
    EXPECT_EQ(listText(), shell(folder / "a.mpo") + CR + shell(folder / "b.mpo") + CR);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    for (const char *name : {"new\nline.mpo", "carriage\rreturn.mpo", "bytes\xFF\xFE.mpo"})
        EXPECT_NE(dialogs->messages[0].find(name), std::string::npos) << name;
}

struct RunCase {
    const char *name;
    bool loreo;
    bool processList;
    int paths;
    bool finalReturn;
    std::vector<std::string> calls;  // with paths p0, p1, ...
    const char *message;             // or nullptr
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
    } else {
        EXPECT_TRUE(dialogs->messages.empty());
        EXPECT_EQ(listText(), c.processList ? "done" : text);
    }
}

const char *const morePhotoscope = "please drag more than 2 mpo files into the drop field";
const char *const oneLoreo = "please drag one mpo file into the drop field";

INSTANTIATE_TEST_SUITE_P(
    Counts, ListRunTest,
    ::testing::Values(
        RunCase{"photoscopeTwo", false, false, 2, true, {"Runexif p0 p1"}, nullptr},
        RunCase{"photoscopeThree", false, false, 3, true, {"Runexif p0 p1"}, nullptr},
        RunCase{"photoscopeFour", false, true, 4, true, {"process p0 p1", "process p2 p3"},
                nullptr},
        RunCase{"photoscopeOne", false, false, 1, true, {}, morePhotoscope},
        RunCase{"photoscopeEmpty", false, true, 0, true, {}, morePhotoscope},
        RunCase{"photoscopeTwoTyped", false, false, 2, false, {}, morePhotoscope},
        RunCase{"photoscopeFourTyped", false, true, 4, false, {"process p0 p1"}, nullptr},
        RunCase{"loreoOne", true, false, 1, true, {"Runexif2 p0"}, nullptr},
        RunCase{"loreoThree", true, true, 3, true,
                {"process2 p0", "process2 p1", "process2 p2"}, nullptr},
        RunCase{"loreoEmpty", true, false, 0, true, {}, oneLoreo},
        RunCase{"loreoOneTyped", true, true, 1, false, {}, oneLoreo},
        RunCase{"loreoThreeTyped", true, false, 3, false, {"Runexif2 p0", "Runexif2 p1"},
                nullptr}),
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

// The real steps: exiftool splits the files, the prints are saved, the list ends with "done".
class ListEndToEndTest : public AppTest {
protected:
    // "exiftool list" returns once the last item has started, and earlier items' commands may
    // run on; the prints need every picture written.
    bool waitForPictures(const std::vector<std::string> &bases) {
        return kelvarotest::waitUntil(
            [&] {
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

// Every item's extraction reports, also when a later item's runners have replaced its own: a
// list that fails first, in the middle and last names both failing files and leaves no empty
// picture behind.
TEST_F(ListEndToEndTest, exiftoolListReportsEveryFailingItem) {
    Window1 &w = mainWindow();
    w.RadioButton1_Action();
    const std::string list = place("sugarshack_no_data.mpo", "first.mpo") + CR +
                             place("sugarshack.mpo", "good.mpo") + CR +
                             place("sugarshack_ifd_offset.mpo", "last.mpo") + CR;
    w.control<TextArea>("dropfeld")->setText(list);
    w.PushButton8_Action();
    ASSERT_TRUE(waitForPictures({"good"}));
    ASSERT_TRUE(kelvarotest::waitUntil([&] { return dialogs->messages.size() >= 2; }, 60000))
        << dialogs->messages.size() << " messages";
    std::string all;
    for (const std::string &message : dialogs->messages)
        all += message + "\n";
    EXPECT_EQ(dialogs->messages.size(), 2u) << all;
    for (const char *name : {"first.mpo", "last.mpo"})
        EXPECT_NE(all.find(folder / name), std::string::npos) << name << " not in: " << all;
    EXPECT_EQ(all.find(folder / "good.mpo"), std::string::npos) << all;
    EXPECT_NE(all.find("Error reading MPImage2"), std::string::npos) << all;
    for (const std::string &name : kelvarotest::entriesOf(folder.path()))
        EXPECT_GT(std::filesystem::file_size(folder / name), 0u) << name;
}

}  // namespace
}  // namespace kelvaro::testing
