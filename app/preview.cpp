// The canvases: each paints its picture stretched into its size less one pixel each way; the
// preview opens the larger preview window; the link label opens the exiftool home page.
#include "window1.h"
#include "window1_controls.h"

#include "framework/dialogs.h"
#include "framework/graphics.h"

namespace kelvaro {

namespace {

void paintStretched(const framework::Canvas &canvas, framework::Graphics &g) {
    const framework::Ref<framework::Picture> &p = canvas.Backdrop();
    if (!p)
        return;
    g.DrawPicture(p, 0, 0, canvas.Width() - 1, canvas.Height() - 1, 0, 0, p->Width(),
                  p->Height());
}

}  // namespace

void Window1::Canvas1_Paint(framework::Graphics &g) {
    paintStretched(*control<framework::Canvas>("Canvas1"), g);
}
void Window1::Canvas2_Paint(framework::Graphics &g) {
    paintStretched(*control<framework::Canvas>("Canvas2"), g);
}
void Window1::Canvas3_Paint(framework::Graphics &g) {
    paintStretched(*control<framework::Canvas>("Canvas3"), g);
}
void Window1::Canvas4_Paint(framework::Graphics &g) {
    paintStretched(*control<framework::Canvas>("Canvas4"), g);
}
void Window1::Canvas5_Paint(framework::Graphics &g) {
    paintStretched(*control<framework::Canvas>("Canvas5"), g);
}

bool Window1::Canvas5_MouseDown(int32_t, int32_t) { return false; }

bool Window1::StaticText6_MouseDown(int32_t, int32_t) {
    framework::ShowURL(ExiftoolHomePage);
    return false;
}

void Window1::StaticText6_MouseUp(int32_t, int32_t) { framework::ShowURL(ExiftoolHomePage); }

}  // namespace kelvaro
