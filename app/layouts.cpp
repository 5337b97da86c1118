// The two prints. "photoscope": two MPO files, two stereo rows, the first file's pair turned by
// 180 degrees above the second's, saved as base + "E.jpg". "loreo": the central half of one file's
// left and right pictures, each magnified twice, side by side, saved as base + "D.jpg".
#include "sourcefiles.h"
#include "window1.h"

#include "framework/dialogs.h"
#include "framework/eventloop.h"
#include "framework/folderitem.h"
#include "framework/graphics.h"
#include "framework/strings.h"

#include <initializer_list>

namespace kelvaro {

namespace {

using framework::Canvas;
using framework::Graphics;
using framework::Picture;
using framework::Ref;

// The print is this many picture heights high: 2.1583 held in single precision
// (4526283 / 2097152), widened to double unchanged.
constexpr float heightFactor = 2.1583f;
constexpr int32_t Whole = Graphics::Whole;

int32_t Integer(double v) { return framework::RuntimeCvtReal64ToSInt32(v); }

// Turns s by 180 degrees into d, of the same size, pixel by pixel. It yields after every pixel
// and every row, so that runner events and timers still arrive while it works.
void turn(Picture &s, Picture &d) {
    const int32_t xmax = s.Width() - 1;
    const int32_t ymax = s.Height() - 1;
    const Ref<framework::RGBSurface> source = s.RGBSurface();
    for (int32_t y = 0; y <= ymax; ++y) {
        for (int32_t x = 0; x <= xmax; ++x) {
            d.RGBSurface()->Pixel(xmax - x, ymax - y, source->Pixel(x, y));
            framework::RuntimeBackgroundTask();
        }
        framework::RuntimeBackgroundTask();
    }
}

// Ends a layout step that could not make its print: the step's flag and wheel go back, and the
// user learns why.
void giveUp(Window1 &w, const std::string &message) {
    framework::MsgBox(message);
    w.Pprogress = 0;
    w.controlByName("ProgressWheel1")->setVisible(false);
}

// The files among these whose pictures are nil, for a message; empty when all were read.
std::string unreadable(std::initializer_list<std::pair<const Ref<Picture> *, std::string>> files) {
    std::string names;
    for (const auto &[picture, shellPath] : files)
        if (!*picture)
            names += "\n" + displayName(shellPath);
    return names;
}

void showPictures(Window1 &w, std::initializer_list<std::pair<const char *, Ref<Picture>>> shown) {
    for (const auto &[canvas, picture] : shown)
        w.control<Canvas>(canvas)->setBackdrop(picture);
}

// Saves the print beside the first MPO file; true when it was written.
bool save(const Ref<Picture> &print, const std::string &shellPath) {
    const auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    if (file && file->SaveAsJPEG(print))
        return true;
    framework::MsgBox("The print could not be saved as " + displayName(shellPath) +
                      ". Please check that its folder can be written to and has room.");
    return false;
}

}  // namespace

void Window1::PushButton6_Action() {
    if (control<framework::RadioButton>("RadioButton1")->Value())
        process2();
    else
        process();
}

void Window1::process() {
    if (!bothSourcesChosen(bildpfad1, bildpfad2))
        return;
    Pprogress = 1;
    const std::string base1 = baseName(bildpfad1);
    const std::string base2 = baseName(bildpfad2);
    const Ref<Picture> R1 = openPicture(base1 + "R.jpg");
    const Ref<Picture> L1 = openPicture(base1 + "L.jpg");
    showPictures(*this, {{"Canvas1", R1}, {"Canvas2", L1}});
    const Ref<Picture> R2 = openPicture(base2 + "R.jpg");
    const Ref<Picture> L2 = openPicture(base2 + "L.jpg");
    showPictures(*this, {{"Canvas3", R2}, {"Canvas4", L2}});
    if (const std::string names = unreadable({{&R1, base1 + "R.jpg"},
                                              {&L1, base1 + "L.jpg"},
                                              {&R2, base2 + "R.jpg"},
                                              {&L2, base2 + "L.jpg"}});
        !names.empty())
        return giveUp(*this, "These pictures could not be read; please run exiftool first:" + names);

    const Ref<Picture> turnedR1 = Picture::New(R1->Width(), R1->Height(), 32);
    const Ref<Picture> turnedL1 = Picture::New(L1->Width(), L1->Height(), 32);
    const double height = static_cast<double>(R1->Height());
    const Ref<Picture> print = Picture::New(2 * R1->Width(), Integer(height * heightFactor), 32);
    if (!turnedR1 || !turnedL1 || !print)
        return giveUp(*this, "There is not enough memory for the print of " +
                                 displayName(bildpfad1) + ".");
    turn(*R1, *turnedR1);
    turn(*L1, *turnedL1);
    const int32_t rowOffset = Integer(height * heightFactor - height);
    const Ref<Graphics> g = print->Graphics();
    g->DrawPicture(turnedR1, L1->Width(), 0, Whole, Whole, 0, 0, Whole, Whole);
    g->DrawPicture(turnedL1, 0, 0, Whole, Whole, 0, 0, Whole, Whole);
    g->DrawPicture(R2, 0, rowOffset, Whole, Whole, 0, 0, Whole, Whole);
    g->DrawPicture(L2, L2->Width(), rowOffset, Whole, Whole, 0, 0, Whole, Whole);
    control<Canvas>("Canvas5")->setBackdrop(print);
    save(print, base1 + "E.jpg");
    Pprogress = 0;
    controlByName("ProgressWheel1")->setVisible(false);
}

void Window1::process2() {
    if (!sourceChosen(bildpfad1))
        return;
    Pprogress = 1;
    const std::string base = baseName(bildpfad1);
    const Ref<Picture> R = openPicture(base + "R.jpg");
    showPictures(*this, {{"Canvas2", R}});
    const Ref<Picture> L = openPicture(base + "L.jpg");
    showPictures(*this, {{"Canvas1", L}});
    if (const std::string names = unreadable({{&R, base + "R.jpg"}, {&L, base + "L.jpg"}});
        !names.empty())
        return giveUp(*this, "These pictures could not be read; please run exiftool first:" + names);

    const Ref<Picture> print = Picture::New(2 * R->Width(), 2 * R->Height(), 32);
    if (!print)
        return giveUp(*this, "There is not enough memory for the print of " +
                                 displayName(bildpfad1) + ".");
    const Ref<Graphics> g = print->Graphics();
    g->DrawPicture(L, 0, 0, 2 * L->Width(), 2 * L->Height(),
                   Integer(static_cast<double>(L->Width()) / 4.0), 0, L->Width(), L->Height());
    controlByName("ProgressWheel1")->setVisible(true);
    g->DrawPicture(R, R->Width(), 0, 2 * R->Width(), 2 * R->Height(),
                   Integer(static_cast<double>(R->Width()) / 4.0), 0, R->Width(), R->Height());
    control<Canvas>("Canvas5")->setBackdrop(print);
    save(print, base + "D.jpg");
    Pprogress = 0;
    controlByName("ProgressWheel1")->setVisible(false);
}

}  // namespace kelvaro
