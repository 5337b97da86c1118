// Choosing the sources: real drops built from QMimeData, the open dialog, and the mode switch.
#include "appfixture.h"
#include "dropping.h"
#include "tempfolder.h"

#include "samples.h"

#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <sys/stat.h>

namespace kelvaro::testing {
namespace {

using framework::Canvas;
using framework::TextField;

using kelvarotest::dropOn;
using kelvarotest::filesData;

// Each test gets a folder whose files hold no picture, so only names and kinds decide. It has
// lower- and upper-case .mpo files, a .jpg and a name with a blank, plus folder.mpo as a directory
// and pipe.mpo as a FIFO, both named like sources but not plain files.
class SelectionTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        for (const char *name : {"a.mpo", "b.mpo", "c.MPO", "photo.jpg", "with blank.mpo"})
            kelvarotest::writeFile(folder / name, "not really a picture");
        mkdir((folder / "folder.mpo").c_str(), 0755);
        mkfifo((folder / "pipe.mpo").c_str(), 0644);
    }
    // The shell form of a path, which the tests expect in bildpfad1 and bildpfad2 and in their
    // fields.
    std::string shellPath(const std::string &path) {
        return framework::make<framework::FolderItem>(path)->ShellPath();
    }
    // Reads what the line edit shows, not the control's Text property.
    std::string fieldText(const char *name) {
        return qobject_cast<QLineEdit *>(mainWindow().controlByName(name)->widget())
            ->text()
            .toStdString();
    }
    kelvarotest::TempFolder folder;
};

TEST_F(SelectionTest, dropOfThreeFilesOnThePathFieldKeepsTheFirst) {
    Window1 &w = mainWindow();
    // Three files arrive in one drop. Only a.mpo, the first, is taken, and bildpfad2 stays empty.
    EXPECT_TRUE(dropOn(w.controlByName("tpfad1")->widget(),
                       filesData({folder / "a.mpo", folder / "b.mpo", folder / "c.MPO"})));
    EXPECT_EQ(w.bildpfad1, shellPath(folder / "a.mpo"));
    EXPECT_EQ(fieldText("tpfad1"), w.bildpfad1);
    EXPECT_EQ(w.bildpfad2, "");
}

// A drop target and which path it sets: bildpfad2 when second is true, otherwise bildpfad1.
struct DropTarget {
    const char *control;
    bool second;  // sets mpo 2
};

class DropTargetTest : public SelectionTest, public ::testing::WithParamInterface<DropTarget> {};

TEST_P(DropTargetTest, aDroppedMpoFileChoosesTheSourceOfItsTarget) {
    Window1 &w = mainWindow();
    ASSERT_TRUE(dropOn(w.controlByName(GetParam().control)->widget(),
                       filesData({folder / "c.MPO"})));
    const std::string &path = GetParam().second ? w.bildpfad2 : w.bildpfad1;
    EXPECT_EQ(path, shellPath(folder / "c.MPO"));
    EXPECT_EQ(fieldText(GetParam().second ? "tpfad2" : "tpfad1"), path);
    EXPECT_EQ(GetParam().second ? w.bildpfad1 : w.bildpfad2, "");
}

INSTANTIATE_TEST_SUITE_P(Targets, DropTargetTest,
                         ::testing::Values(DropTarget{"tpfad1", false},
                                           DropTarget{"PushButton5", false},
                                           DropTarget{"PushButton7", true},
                                           DropTarget{"tpfad2", true}),
                         [](const auto &info) { return std::string(info.param.control); });

// Image data and plain text are accepted by dropOn yet set no path, even text that reads like an
// .mpo path. The .jpg, the directory and the FIFO are refused outright.
TEST_F(SelectionTest, dropsOfOtherKindsLeaveThePathsAlone) {
    Window1 &w = mainWindow();
    QWidget *field = w.controlByName("tpfad1")->widget();
    auto *picture = new QMimeData;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    picture->setImageData(image);
    EXPECT_TRUE(dropOn(field, picture));  // accepted, but no file
    auto *text = new QMimeData;
    text->setText("/tmp/some/path.mpo");
    EXPECT_TRUE(dropOn(field, text));
    for (const char *name : {"photo.jpg", "folder.mpo", "pipe.mpo"})
        EXPECT_FALSE(dropOn(field, filesData({folder / name}))) << name;
    EXPECT_EQ(w.bildpfad1, "");
    EXPECT_EQ(fieldText("tpfad1"), "");
}

// Only a control's DropObject handler acts on a drop: the toolkit's own handling, which would
// insert the text or a "file://" URL, never runs, on controls that take drops or not.
TEST_F(SelectionTest, noDropInsertsTextIntoAControl) {
    Window1 &w = mainWindow();
    struct Case {
        const char *control;
        // A captureless lambda converts to this function pointer, so each case builds fresh mime
        // data from the folder when it runs.
        QMimeData *(*data)(const std::string &folder);
    };
    const Case cases[] = {
        {"dropfeld", [](const std::string &) {
             auto *text = new QMimeData;
             text->setText("/tmp/some/path.mpo");
             return text;
         }},
        {"dropfeld", [](const std::string &f) { return filesData({f + "/photo.jpg"}); }},
        {"tpfad2", [](const std::string &f) { return filesData({f + "/photo.jpg"}); }},
        {"TextField1", [](const std::string &f) { return filesData({f + "/a.mpo"}); }},
        {"TextField1", [](const std::string &) {
             auto *text = new QMimeData;
             text->setText("typed elsewhere");
             return text;
         }},
    };
    for (const Case &c : cases) {
        auto control = w.controlByName(c.control);
        const std::string before = control->stringProperty("Text");
        // Whether the drop is accepted does not matter here; only the unchanged Text counts.
        dropOn(control->widget(), c.data(folder.path()));
        EXPECT_EQ(control->stringProperty("Text"), before) << c.control;
    }
    EXPECT_EQ(w.bildpfad2, "");
}

TEST_F(SelectionTest, typingIntoAPathFieldChangesNoPath) {
    Window1 &w = mainWindow();
    // Typing shows in the field, but typing alone leaves bildpfad1 empty.
    QTest::keyClicks(w.controlByName("tpfad1")->widget(), "/photos/typed.mpo");
    EXPECT_EQ(w.control<TextField>("tpfad1")->Text(), "/photos/typed.mpo");
    EXPECT_EQ(w.bildpfad1, "");
}

TEST_F(SelectionTest, dialogChoiceSetsPathAndFieldInShellForm) {
    Window1 &w = mainWindow();
    dialogs->answers.push_back(framework::make<framework::FolderItem>(folder / "with blank.mpo"));
    QTest::mouseClick(w.controlByName("PushButton7")->widget(), Qt::LeftButton);
    EXPECT_EQ(dialogs->filters, std::vector<std::string>{""});
    EXPECT_EQ(w.bildpfad2, shellPath(folder / "with blank.mpo"));
    EXPECT_NE(w.bildpfad2.find("with\\ blank.mpo"), std::string::npos);
    EXPECT_EQ(fieldText("tpfad2"), w.bildpfad2);
}

TEST_F(SelectionTest, cancelledDialogOrVanishedFileChangesNothing) {
    Window1 &w = mainWindow();
    w.bildpfad1 = "earlier";
    // With no answer queued, the first click acts as a cancel. The second answers with gone.mpo,
    // which was never written. So bildpfad1 keeps its earlier value and the field is not written.
    QTest::mouseClick(w.controlByName("PushButton5")->widget(), Qt::LeftButton);  // cancel
    dialogs->answers.push_back(framework::make<framework::FolderItem>(folder / "gone.mpo"));
    QTest::mouseClick(w.controlByName("PushButton5")->widget(), Qt::LeftButton);
    EXPECT_EQ(w.bildpfad1, "earlier");
    EXPECT_EQ(fieldText("tpfad1"), "");
}

TEST_F(SelectionTest, modeSwitchHidesAndShowsTheSecondSourceAndKeepsItsPath) {
    Window1 &w = mainWindow();
    // bildpfad2 is set before the switch, so the test can see that the switch keeps it.
    ASSERT_TRUE(dropOn(w.controlByName("tpfad2")->widget(), filesData({folder / "b.mpo"})));
    const std::string second = w.bildpfad2;
    const char *secondSource[] = {"PushButton7", "tpfad2", "Canvas3", "Canvas4"};

    QTest::mouseClick(w.controlByName("RadioButton1")->widget(), Qt::LeftButton, {},
                      QPoint(8, 10));
    EXPECT_TRUE(w.control<framework::RadioButton>("RadioButton1")->Value());
    EXPECT_FALSE(w.control<framework::RadioButton>("RadioButton2")->Value());
    for (const char *name : secondSource)
        EXPECT_FALSE(w.controlByName(name)->Visible()) << name;
    EXPECT_EQ(w.control<Canvas>("Canvas5")->Backdrop(), dummy_D());
    // Checked so that the match above is not two nils.
    EXPECT_TRUE(dummy_D());
    const QImage loreo = w.widget()->grab().toImage();
    EXPECT_TRUE(loreo.save(QString(KELVARO_BUILD_DIR) + "/main-window-loreo.png"));

    QTest::mouseClick(w.controlByName("RadioButton2")->widget(), Qt::LeftButton, {},
                      QPoint(8, 10));
    for (const char *name : secondSource)
        EXPECT_TRUE(w.controlByName(name)->Visible()) << name;
    // Back in RadioButton2's mode, the preview shows dummy_E, and the second path and its field
    // are as before.
    EXPECT_EQ(w.control<Canvas>("Canvas5")->Backdrop(), dummy_E());
    EXPECT_EQ(w.bildpfad2, second);
    EXPECT_EQ(fieldText("tpfad2"), second);
}

// For each layout in turn, a print is put in the preview after choosing that layout. A second
// click on the same radio button must leave that print in place.
TEST_F(SelectionTest, clickOnTheLayoutAlreadyChosenKeepsThePrintInThePreview) {
    Window1 &w = mainWindow();
    auto preview = w.control<Canvas>("Canvas5");
    for (const char *chosen : {"RadioButton2", "RadioButton1"}) {
        QWidget *radio = w.controlByName(chosen)->widget();
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, 10));
        const auto print = framework::Picture::New(40, 30, 32);
        preview->setBackdrop(print);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, 10));
        EXPECT_EQ(preview->Backdrop(), print) << chosen;
    }
}

}  // namespace
}  // namespace kelvaro::testing
