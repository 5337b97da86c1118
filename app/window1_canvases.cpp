// The canvases of the main window, the click that opens the preview window, and the link label
// that opens the exiftool home page.
#include "window1.h"

#include "stretchedpaint.h"
#include "window2.h"

#include "framework/dialogs.h"
#include "framework/graphics.h"

namespace kelvaro {

void Window1::Canvas1_Paint(framework::Graphics &g) {
    paintStretched(*ui().Canvas1, g);
}
void Window1::Canvas2_Paint(framework::Graphics &g) {
    paintStretched(*ui().Canvas2, g);
}
void Window1::Canvas3_Paint(framework::Graphics &g) {
    paintStretched(*ui().Canvas3, g);
}
void Window1::Canvas4_Paint(framework::Graphics &g) {
    paintStretched(*ui().Canvas4, g);
}
void Window1::Canvas5_Paint(framework::Graphics &g) {
    paintStretched(*ui().Canvas5, g);
}

// Shows the preview's picture in the preview window, which is made on the first click and reused
// while it stays open.
bool Window1::Canvas5_MouseDown(int32_t, int32_t) {
    if (!ui().Canvas5->Backdrop())
        return false;
    implicit::Window2()->canvas1()->setBackdrop(
        ui().Canvas5->Backdrop());
    implicit::Window2()->Show();
    return false;
}

bool Window1::StaticText6_MouseDown(int32_t, int32_t) {
    framework::ShowURL(ExiftoolHomePage);
    return false;
}

void Window1::StaticText6_MouseUp(int32_t, int32_t) { framework::ShowURL(ExiftoolHomePage); }

}  // namespace kelvaro
