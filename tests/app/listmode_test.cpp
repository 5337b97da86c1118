// The list mode: drops onto the drop field, which items the two buttons hand to which step, and
// whole runs with the real steps.
#include "appfixture.h"
#include "eventwait.h"
#include "tempfolder.h"

#include "framework/strings.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <filesystem>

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
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const auto &p : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(p));
        data->setUrls(urls);
        QWidget *target = mainWindow().controlByName("dropfeld")->widget();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        delete data;
        return drop.isAccepted();
    }
    std::string mpo(const std::string &name) {
        kelvarotest::writeFile(folder / name, "mpo");
        return folder / name;
    }
    std::string shell(const std::string &path) {
        return framework::make<framework::FolderItem>(path)->ShellPath();
    }

    RecordingWindow *recording = nullptr;
    kelvarotest::TempFolder folder;
};

TEST_F(ListModeTest, dropsAppendOneShellPathPerLine) {
    ASSERT_TRUE(dropFiles({mpo("a.mpo"), mpo("b c.mpo"), mpo("d.MPO")}));
    EXPECT_EQ(listText(), shell(folder / "a.mpo") + CR + shell(folder / "b c.mpo") + CR +
                              shell(folder / "d.MPO") + CR);
    setList("done");
    ASSERT_TRUE(dropFiles({folder / "a.mpo"}));
    EXPECT_EQ(listText(), "done" + shell(folder / "a.mpo") + CR);
}

TEST_F(ListModeTest, namesWithALineBreakAreLeftOutAndSaidSo) {
    ASSERT_TRUE(dropFiles({mpo("a.mpo"), mpo("new\nline.mpo"), mpo("carriage\rreturn.mpo")}));
    EXPECT_EQ(listText(), shell(folder / "a.mpo") + CR);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_NE(dialogs->messages[0].find("new\nline.mpo"), std::string::npos);
    EXPECT_NE(dialogs->messages[0].find("carriage\rreturn.mpo"), std::string::npos);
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
    for (int i = 0; i < c.paths; ++i)
        text += (i ? CR : "") + ("p" + std::to_string(i));
    if (c.finalReturn && c.paths > 0)
        text += CR;
    setList(text);
    QTest::mouseClick(
        mainWindow().controlByName(c.processList ? "PushButton9" : "PushButton8")->widget(),
        Qt::LeftButton);
    EXPECT_EQ(recording->calls, c.calls);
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

TEST_F(ListModeTest, nextItemWaitsUntilTheFlagIsClear) {
    struct SlowExtraction : RecordingWindow {
        void Runexif2() override {
            RecordingWindow::Runexif2();
            Rprogress = 1;
            // A completion clears the flag later, as a runner's would.
            clear = framework::make<ClearLater>(this);
        }
        struct ClearLater : framework::Timer {
            explicit ClearLater(SlowExtraction *w) : w(w) { setMode(ModeSingle), setPeriod(30); }
            void Action() override { w->Rprogress = 0; }
            SlowExtraction *w;
        };
        framework::Ref<ClearLater> clear;
    };
    window->Close();
    auto w = framework::make<SlowExtraction>();
    w->Constructor();
    window = w;
    w->RadioButton1_Action();
    setList("p0" + CR + "p1" + CR);
    w->PushButton8_Action();
    EXPECT_EQ(w->calls, (std::vector<std::string>{"Runexif2 p0", "Runexif2 p1"}));
}

// The real steps: exiftool splits the files, the prints are saved, the list ends with "done".
class ListEndToEndTest : public AppTest {
protected:
    // "exiftool list" returns once the last item has started, and earlier items' commands may
    // run on; the prints need every picture written.
    bool waitForPictures(std::initializer_list<const char *> bases) {
        return kelvarotest::waitUntil(
            [&] {
                for (const char *base : bases)
                    for (const char *side : {"R.jpg", "L.jpg"})
                        if (!framework::Picture::Open(framework::make<framework::FolderItem>(
                                folder / (std::string(base) + side))))
                            return false;
                return true;
            },
            60000);
    }
    std::string place(const char *fixture, const std::string &name) {
        std::filesystem::copy_file(std::string(KELVARO_FIXTURES_DIR) + "/mpo/" + fixture,
                                   folder / name);
        return framework::make<framework::FolderItem>(folder / name)->ShellPath();
    }
    kelvarotest::TempFolder folder;
};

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

}  // namespace
}  // namespace kelvaro::testing
