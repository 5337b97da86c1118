// The GIF writing step: pictures to 256-colour frames with the palette plug-in, frames to an
// animated GIF beside the first MPO file; and scaling and cropping a picture into a new one.
#include "window1.h"

#include "framework/dialogs.h"
#include "framework/eventloop.h"
#include "framework/folderitem.h"
#include "framework/graphics.h"
#include "framework/strings.h"

#include <cmath>

namespace kelvaro {

namespace {

using framework::Picture;
using framework::Ref;

// Converts a real to a 32-bit integer the way the runtime does.
int32_t Integer(double v) { return framework::RuntimeCvtReal64ToSInt32(v); }

double fieldValue(const framework::Ref<framework::TextField> &field) {
    return framework::Val(field->Text());
}

// Element index of a list the step filled, or the out-of-bounds error.
template <class T>
const T &element(const std::vector<T> &list, int32_t index) {
    // Throws for a negative index or one at or past the end; for example, index 3 of a 3-element
    // list throws "element 3 of 3".
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw framework::OutOfBoundsException("element " + std::to_string(index) + " of " +
                                              std::to_string(list.size()));
    return list[static_cast<size_t>(index)];
}

// A data sub-block holding the given block's bytes.
GifDataZQM dataOf(const Ref<framework::MemoryBlock> &block) {
    GifDataZQM data = GifDataZQM::New();
    data.setDataMemory(block);
    return data;
}

GifBlockZQM extensionBlock(const GifExtensionZQM &extension) {
    GifBlockZQM block = GifBlockZQM::New();
    block.setIntro(33);  // extension introducer
    block.setExtension(extension);
    return block;
}

}  // namespace

// Appends one palette and one dithered frame for each call. Because both vectors grow together,
// index i of palettes matches index i of data.
void Window1::Convert8bit(const Ref<Picture> &picture) {
    PaletteCalculatorZQM pc = PaletteCalculatorZQM::New();
    (void)pc.CreatePicturePalette(picture);
    GifPaletteZQM pal = GifPaletteZQM::New();
    pal.setCount(256);
    for (int32_t i = 0; i <= 255; ++i) {
        const framework::Color c = pc.Col(i);
        // The colour is unpacked as 0xRRGGBB; for example, 0x12AB34 gives red 0x12, green 0xAB and
        // blue 0x34.
        pal.setRed(i, (c >> 16) & 255);
        pal.setGreen(i, (c >> 8) & 255);
        pal.setBlue(i, c & 255);
        framework::RuntimeBackgroundTask();
    }
    palettes.push_back(pal);
    data.push_back(pc.TransformBetterDithering(picture));
}

void Window1::Convert8bit() {
    // With no images, last is -1 and the loop does not run.
    const int32_t last = static_cast<int32_t>(images.size()) - 1;
    for (int32_t i = 0; i <= last; ++i) {
        Convert8bit(element(images, i));
        framework::RuntimeBackgroundTask();
    }
}

void Window1::Write(GIFZQM gif, int32_t index) {
    // The frame size is the target size less the absolute offsets; for example, TextField1 800 and
    // TextField3 -40 give ox 40 and w 760.
    const int32_t ox = Integer(std::abs(fieldValue(ui().TextField3)));
    const int32_t oy = Integer(std::abs(fieldValue(ui().TextField4)));
    const int32_t w = Integer(fieldValue(ui().TextField1) - ox);
    const int32_t h = Integer(fieldValue(ui().TextField2) - oy);

    // Graphic control: no disposal, no input, no transparency; a delay of 50 hundredths.
    Ref<framework::MemoryBlock> control = framework::MemoryBlock::New(4);
    // The bytes are the flags at 0, the delay as a little-endian 16-bit value at 1–2, and the
    // transparent index at 3.
    control->LittleEndian = true;
    control->Byte(0, 0);
    control->UShort(1, 50);
    control->Byte(3, 0);
    GifExtensionZQM ext = GifExtensionZQM::New();
    ext.setMarker(249);  // graphic control label
    ext.Add(dataOf(control));

    GifPictureZQM gp = GifPictureZQM::New();
    // element throws unless Convert8bit has produced data and a palette for this index.
    gp.setData(element(data, index));
    gp.setWidth(w);
    gp.setHeight(h);
    gp.setPalette(element(palettes, index));
    gp.setTop(0);
    gp.setLeft(0);
    gp.setInterlace(false);
    gp.setHasPalette(true);
    gp.setPaletteDepth(8);

    // Each frame is a graphic control extension followed by its image block, in that order.
    gif.Add(extensionBlock(ext));
    GifBlockZQM image = GifBlockZQM::New();
    image.setIntro(44);  // image separator
    image.setPicture(gp);
    gif.Add(image);
}

void Window1::Write() {
    const int32_t ox = Integer(std::abs(fieldValue(ui().TextField3)));
    const int32_t w = Integer(fieldValue(ui().TextField1) - ox);
    // Unlike the frames, the screen height is TextField2 with no TextField4 offset removed.
    const int32_t h = Integer(fieldValue(ui().TextField2));
    // Without a first source path nothing is built or saved.
    if (bildpfad1 == "")
        return;
    GIFZQM gif = GIFZQM::New();

    GifDataZQM name = GifDataZQM::New();
    name.setDataString("NETSCAPE2.0");
    Ref<framework::MemoryBlock> loop = framework::MemoryBlock::New(3);
    loop->LittleEndian = true;
    // The loop data is a little-endian 16-bit value at offset 0 and one byte at offset 2.
    loop->UInt16Value(0, 65535);
    loop->Int8Value(2, 0);
    GifExtensionZQM ext = GifExtensionZQM::New();
    ext.Add(name);
    ext.Add(dataOf(loop));
    ext.setMarker(255);  // application extension label
    gif.Add(extensionBlock(ext));

    const int32_t last = static_cast<int32_t>(images.size()) - 1;
    for (int32_t i = 0; i <= last; ++i) {
        Write(gif, i);
        framework::RuntimeBackgroundTask();
    }

    GifScreenZQM scr = GifScreenZQM::New();
    scr.setHeight(h);
    scr.setWidth(w);
    // The first frame's palette becomes the global palette, so at least one image must have been
    // converted or element throws.
    scr.setPalette(element(palettes, 0));
    scr.setPaletteDepth(8);
    scr.setHasPalette(true);
    gif.setScreen(scr);

    const Ref<framework::FolderItem> f =
        framework::GetFolderItem(bildpfad1 + ".gif", framework::PathModeShell);
    if (SaveAsGIFZQM(f, gif))
        framework::ShowURL(f->URLPath());
    else
        framework::MsgBox("fail");
}

Ref<Picture> Window1::scalepicture(const Ref<Picture> &p, int32_t x, int32_t y) {
    const int32_t tw = Integer(fieldValue(ui().TextField1));
    const int32_t th = Integer(fieldValue(ui().TextField2));
    Ref<Picture> q = Picture::New(tw, th, 32);
    // f is the whole-number ratio of target width to picture width; for example, tw 800 and a
    // 400-wide picture give f 2, so the source origin is (2x, 2y).
    const int32_t f = Integer(static_cast<double>(tw) / static_cast<double>(p->Width()));
    q->Graphics()->DrawPicture(p, x, y, tw, th, x * f, y * f, p->Width(), p->Height());
    return q;
}

Ref<Picture> Window1::hcrop(const Ref<Picture> &p, int32_t dx, int32_t dy) {
    const int32_t W = p->Width();
    const int32_t H = p->Height();
    // The new picture is |dx| narrower and |dy| shorter, but only dx changes what is drawn. A
    // negative dx keeps the left part, a positive dx drops the first dx columns (for example, W
    // 1000 and dx 30 give a 970-wide copy taken from x 30), and dx 0 leaves the picture blank.
    Ref<Picture> q = Picture::New(Integer(W - std::abs(dx)), Integer(H - std::abs(dy)), 32);
    if (dx < 0)
        q->Graphics()->DrawPicture(p, 0, 0, W - std::abs(dx), H, 0, 0, W - std::abs(dx), H);
    else if (dx > 0)
        q->Graphics()->DrawPicture(p, 0, 0, W - dx, H, dx, 0, W - dx, H);
    return q;
}

}  // namespace kelvaro
