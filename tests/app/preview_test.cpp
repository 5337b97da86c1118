// The canvases' stretched paint and the preview window.
#include "appfixture.h"

#include "samples.h"
#include "window2.h"

#include "framework/graphics.h"

#include <QMainWindow>
#include <QTest>

namespace kelvaro::testing {
namespace {

using framework::Canvas;
using framework::Picture;
using framework::Ref;

// A picture of one colour, so that what the paint covers is plain to see.
Ref<Picture> filled(int32_t width, int32_t height, uint32_t argb) {
    // The product width x height is taken in size_t, so the count is not formed in 32-bit int.
    Ref<Picture> p = Picture::New(width, height, 32);
    std::fill(p->pixels(), p->pixels() + static_cast<size_t>(width) * height, argb);
    return p;
}

// The covered width and height of a canvas painted over white: the extent of non-white pixels.
QSize coveredSize(const Ref<Picture> &painted) {
    // Starting at -1 makes an all-white picture come out 0 x 0. Otherwise the size runs to the
    // furthest non-white pixel, so white inside the covered area does not shrink it.
    int right = -1, bottom = -1;
    for (int32_t y = 0; y < painted->Height(); ++y)
        for (int32_t x = 0; x < painted->Width(); ++x)
            if (painted->row(y)[x] != 0xFFFFFFFFu) {
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    return QSize(right + 1, bottom + 1);
}

struct PaintCase {
    const char *canvas;
    int32_t pictureWidth, pictureHeight;
    QSize covered;
};

class StretchedPaint : public AppTest, public ::testing::WithParamInterface<PaintCase> {};

// The 2592 x 1944 picture on Canvas1 and the 3 x 2 one on Canvas4 both cover 99 x 74, so the
// covered area follows the canvas, not the picture. Both corners of that area must show the
// picture's colour unchanged.
TEST_P(StretchedPaint, coversAllButTheLastColumnAndRow) {
    const PaintCase &c = GetParam();
    auto canvas = mainWindow().control<Canvas>(c.canvas);
    canvas->setBackdrop(filled(c.pictureWidth, c.pictureHeight, 0xFF204080));
    const Ref<Picture> painted = canvas->renderToPicture();
    EXPECT_EQ(coveredSize(painted), c.covered);
    EXPECT_EQ(painted->row(0)[0], 0xFF204080u);
    EXPECT_EQ(painted->row(c.covered.height() - 1)[c.covered.width() - 1], 0xFF204080u);
}

INSTANTIATE_TEST_SUITE_P(
    Canvases, StretchedPaint,
    ::testing::Values(PaintCase{"Canvas1", 2592, 1944, QSize(99, 74)},
                      PaintCase{"Canvas4", 3, 2, QSize(99, 74)},
                      PaintCase{"Canvas5", 5184, 3888, QSize(319, 259)}),
    [](const auto &info) {
        // The picture width joins the canvas name so that each case gets a distinct test name.
        return std::string(info.param.canvas) + "_" + std::to_string(info.param.pictureWidth);
    });

TEST_F(AppTest, canvasWithoutPicturePaintsNothing) {
    auto canvas = mainWindow().control<Canvas>("Canvas2");
    EXPECT_EQ(coveredSize(canvas->renderToPicture()), QSize(0, 0));
}

class PreviewWindowTest : public AppTest {
protected:
    // Closing any popup left open, before the base teardown, means the next test's popup() starts
    // out nil.
    void TearDown() override {
        if (auto popup = framework::GetImplicitWindow("Window2.Window2"))
            popup->Close();
        AppTest::TearDown();
    }
    void SetUp() override {
        AppTest::SetUp();
        // Canvas5 is the preview the clicks land on; without a picture, a click there opens
        // nothing.
        mainWindow().control<Canvas>("Canvas5")->setBackdrop(filled(64, 48, 0xFF336699));
    }
    void clickPreview() {
        QTest::mouseClick(mainWindow().controlByName("Canvas5")->widget(), Qt::LeftButton, {},
                          QPoint(10, 10));
    }
    // The popup is found by its registered name. This gives nil when no such window is open or
    // when it is not a Window2.
    Ref<Window2> popup() {
        return framework::dynamicCast<Window2>(framework::GetImplicitWindow("Window2.Window2"));
    }
};

TEST_F(PreviewWindowTest, firstClickOpensOnePopupWithThePreviewPicture) {
    clickPreview();
    Ref<Window2> w = popup();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->widget()->isVisible());
    EXPECT_EQ(w->widget()->windowTitle(), "popup");
    // The popup's content is 560 x 447, and its canvas covers one pixel less each way, 559 x 446.
    EXPECT_EQ(w->contentWidget()->size(), QSize(560, 447));
    auto canvas = w->control<Canvas>("Canvas1");
    // The popup shares the picture held by Canvas5.
    EXPECT_EQ(canvas->Backdrop(), mainWindow().control<Canvas>("Canvas5")->Backdrop());
    EXPECT_EQ(coveredSize(canvas->renderToPicture()), QSize(559, 446));
}

TEST_F(PreviewWindowTest, atStartThePopupShowsThePhotoscopeSample) {
    // After RadioButton2_Action, the popup's picture must be the dummy_E sample.
    mainWindow().RadioButton2_Action();
    clickPreview();
    ASSERT_TRUE(popup());
    EXPECT_EQ(popup()->control<Canvas>("Canvas1")->Backdrop(), dummy_E());
    EXPECT_TRUE(
        popup()->widget()->grab().save(QString(KELVARO_BUILD_DIR) + "/popup-window.png"));
}

TEST_F(PreviewWindowTest, secondClickReusesTheWindowWithTheNewPicture) {
    clickPreview();
    Ref<Window2> first = popup();
    const Ref<Picture> print = filled(40, 30, 0xFF00FF00);
    mainWindow().control<Canvas>("Canvas5")->setBackdrop(print);
    clickPreview();
    EXPECT_EQ(popup(), first);
    EXPECT_EQ(first->control<Canvas>("Canvas1")->Backdrop(), print);
    // The second click adds no window: two stay open, the main one and the reused popup.
    EXPECT_EQ(framework::openWindows().size(), 2u);
}

TEST_F(PreviewWindowTest, closedPopupIsMadeAnewOnTheNextClick) {
    clickPreview();
    Ref<Window2> first = popup();
    // Closing the widget removes the implicit window, so popup() is nil until a click makes a new
    // one of the same content size.
    first->widget()->close();
    EXPECT_FALSE(popup());
    clickPreview();
    ASSERT_TRUE(popup());
    EXPECT_NE(popup(), first);
    EXPECT_EQ(popup()->contentWidget()->size(), QSize(560, 447));
}

TEST_F(PreviewWindowTest, enlargingThePopupLeavesThePictureItsSize) {
    clickPreview();
    Ref<Window2> w = popup();
    w->widget()->resize(900, 800);
    // processEvents lets the resize be handled before the canvas geometry is read. The canvas
    // keeps 560 x 447 at the origin.
    QCoreApplication::processEvents();
    auto canvas = w->control<Canvas>("Canvas1");
    EXPECT_EQ(canvas->widget()->geometry(), QRect(0, 0, 560, 447));
    EXPECT_EQ(coveredSize(canvas->renderToPicture()), QSize(559, 446));
}

TEST_F(PreviewWindowTest, clickOnAnEmptyPreviewOpensNothing) {
    mainWindow().control<Canvas>("Canvas5")->setBackdrop(nullptr);
    clickPreview();
    EXPECT_FALSE(popup());
}

// There are five members in this order, all public, and no properties. Only _CreateControls0
// carries the Hidden attribute; Canvas1 yields a Canvas, and Canvas1_Paint takes a Graphics.
TEST(Window2Introspection, listsItsMethodsAndItsCanvasAllPublic) {
    const framework::ClassInfo &info = Window2::classInfo();
    EXPECT_EQ(info.registeredName, "Window2.Window2");
    EXPECT_EQ(info.scope, framework::Scope::Public);
    EXPECT_TRUE(info.properties.empty());
    struct Listed {
        std::string_view name, parameters, result, attributes;
    };
    const Listed expected[] = {{"Layout", "", "", ""},
                               {"CreateControls", "", "", ""},
                               {"_CreateControls0", "", "", "Hidden"},
                               {"Canvas1", "", "Canvas", ""},
                               {"Canvas1_Paint", "Graphics", "", ""}};
    // ASSERT rather than EXPECT, so the loop below never indexes past the listed members.
    ASSERT_EQ(info.members.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const framework::MemberInfo &m = info.members[i];
        // The index labels this check, since the name itself may be what differs.
        EXPECT_EQ(m.name, expected[i].name) << i;
        EXPECT_EQ(m.parameters, expected[i].parameters) << m.name;
        EXPECT_EQ(m.result, expected[i].result) << m.name;
        EXPECT_EQ(m.attributes, expected[i].attributes) << m.name;
        EXPECT_EQ(m.scope, framework::Scope::Public) << m.name;
    }
}

}  // namespace
}  // namespace kelvaro::testing
