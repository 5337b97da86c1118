// How every canvas of the program paints its picture.
#include "stretchedpaint.h"

namespace kelvaro {

void paintStretched(const framework::Canvas &canvas, framework::Graphics &g) {
    const framework::Ref<framework::Picture> &p = canvas.Backdrop();
    if (!p)
        return;
    g.DrawPicture(p, 0, 0, canvas.Width() - 1, canvas.Height() - 1, 0, 0, p->Width(),
                  p->Height());
}

}  // namespace kelvaro
