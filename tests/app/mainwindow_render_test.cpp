// Renders the main window as the user sees it, to main-window.png in the build folder, and checks
// what a look at it must show: the sample picture in the preview and the controls in their places.
#include "appfixture.h"

#include <QImage>
#include <QMainWindow>
#include <QMenuBar>

namespace kelvaro::testing {
namespace {

bool isPlainWhite(const QImage &image, const QRect &area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return false;
    return true;
}

TEST_F(AppTest, renderedMainWindowShowsThePhotoscopeSampleInThePreview) {
    Window1 &w = mainWindow();
    const QImage content = w.contentWidget()->grab().toImage();
    EXPECT_EQ(content.size(), QSize(903, 688));
    const QImage whole = w.widget()->grab().toImage();
    ASSERT_TRUE(whole.save(QString(KELVARO_BUILD_DIR) + "/main-window.png"));

    // The preview shows the sample over 319 x 259 pixels; its last column and row stay as the
    // canvas leaves them.
    EXPECT_FALSE(isPlainWhite(content, QRect(132, 262, 319, 259)));
    // The visible controls lie inside the content area, none on another.
    std::vector<QRect> shown;
    for (const auto &c : w.controls()) {
        const QRect r(c->Left(), c->Top(), c->Width(), c->Height());
        if (!c->Visible() || r.top() >= 688)
            continue;
        EXPECT_TRUE(QRect(0, 0, 903, 688).contains(r)) << c->Name();
        for (const QRect &other : shown)
            EXPECT_FALSE(r.intersects(other)) << c->Name();
        shown.push_back(r);
    }
    EXPECT_EQ(shown.size(), 18u);  // 19 inside the window, the hidden progress wheel among them
}

}  // namespace
}  // namespace kelvaro::testing
