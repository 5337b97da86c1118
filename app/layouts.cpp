// The two prints. "photoscope": two MPO files, two stereo rows, the first file's pair turned by
// 180 degrees above the second's, saved as base + "E.jpg". "loreo": the central half of one file's
// left and right pictures, each magnified twice, side by side, saved as base + "D.jpg".
#include "printcomposition.h"
#include "sourcefiles.h"
#include "window1.h"

#include "framework/dialogs.h"
#include "framework/eventloop.h"
#include "framework/folderitem.h"
#include "framework/strings.h"

#include <cerrno>
#include <initializer_list>
#include <optional>
#include <vector>

namespace kelvaro {

namespace {

using framework::Canvas;
using framework::Picture;
using framework::Ref;

// Ends a layout step that could not make its print: the step's flag and wheel go back, and the
// user learns why.
void giveUp(Window1 &w, const std::string &message) {
    framework::MsgBox(message);
    w.Pprogress = 0;
    w.showWheel(false);
}

// The files among these whose pictures are nil, for a message; empty when all were read.
std::string unreadable(std::initializer_list<std::pair<const Ref<Picture> *, std::string>> files) {
    std::string names;
    for (const auto &[picture, shellPath] : files)
        if (!*picture)
            names += "\n" + displayName(shellPath);
    return names;
}

void showPictures(std::initializer_list<std::pair<Ref<Canvas>, Ref<Picture>>> shown) {
    for (const auto &[canvas, picture] : shown)
        canvas->setBackdrop(picture);
}

// What the user is told when the print of the source at shellPath could not be composed.
std::string notMadeMessage(ComposedPrint::Failure failure, const std::string &shellPath) {
    if (failure == ComposedPrint::Failure::NotEnoughMemory)
        return "There is not enough memory for the print of " + displayName(shellPath) + ".";
    return "The pictures of " + displayName(shellPath) + " could not be read.";
}

// Saves the print beside the first MPO file; true when it was written, else the user learns why.
bool save(const Ref<Picture> &print, const std::string &shellPath) {
    const auto file = framework::GetFolderItem(shellPath, framework::PathModeShell);
    // A path that names no file has nowhere to put the print.
    const std::optional<framework::FileError> failure =
        file ? file->trySaveAsJPEG(print) : framework::FileError{ENOENT, shellPath};
    if (!failure)
        return true;
    framework::MsgBox("The print could not be saved as " + displayName(shellPath) + ": " +
                      failure->reason() + ".");
    return false;
}

}  // namespace

void Window1::PushButton6_Action() {
    if (loreoChosen())
        process2();
    else
        process();
}

void Window1::process() {
    if (!bothSourcesChosen(bildpfad1, bildpfad2))
        return;
    // Reading, composing and saving a print takes long enough that clicks, ticks and Quit must
    // not wait for it.
    const framework::AnswerEventsWhileWorking answering;
    Pprogress = 1;
    const std::string base1 = baseName(bildpfad1);
    const std::string base2 = baseName(bildpfad2);
    const std::vector<Ref<Picture>> sources =
        openPictures({base1 + "R.jpg", base1 + "L.jpg", base2 + "R.jpg", base2 + "L.jpg"});
    const Ref<Picture> &R1 = sources[0], &L1 = sources[1], &R2 = sources[2], &L2 = sources[3];
    showPictures({{ui().Canvas1, R1}, {ui().Canvas2, L1}, {ui().Canvas3, R2}, {ui().Canvas4, L2}});
    if (const std::string names = unreadable({{&R1, base1 + "R.jpg"},
                                              {&L1, base1 + "L.jpg"},
                                              {&R2, base2 + "R.jpg"},
                                              {&L2, base2 + "L.jpg"}});
        !names.empty())
        return giveUp(*this, "These pictures could not be read; please run exiftool first:" + names);

    const ComposedPrint composed = composePhotoscope(R1, L1, R2, L2);
    if (!composed.print)
        return giveUp(*this, notMadeMessage(composed.failure, bildpfad1));
    ui().Canvas5->setBackdrop(composed.print);
    save(composed.print, base1 + "E.jpg");
    Pprogress = 0;
    showWheel(false);
}

void Window1::process2() {
    if (!sourceChosen(bildpfad1))
        return;
    const framework::AnswerEventsWhileWorking answering;
    Pprogress = 1;
    const std::string base = baseName(bildpfad1);
    const std::vector<Ref<Picture>> sources = openPictures({base + "R.jpg", base + "L.jpg"});
    const Ref<Picture> &R = sources[0], &L = sources[1];
    showPictures({{ui().Canvas2, R}, {ui().Canvas1, L}});
    if (const std::string names = unreadable({{&R, base + "R.jpg"}, {&L, base + "L.jpg"}});
        !names.empty())
        return giveUp(*this, "These pictures could not be read; please run exiftool first:" + names);

    // The wheel shows from here, while the print is drawn, as before the second drawing.
    showWheel(true);
    const ComposedPrint composed = composeLoreo(R, L);
    if (!composed.print)
        return giveUp(*this, notMadeMessage(composed.failure, bildpfad1));
    ui().Canvas5->setBackdrop(composed.print);
    save(composed.print, base + "D.jpg");
    Pprogress = 0;
    showWheel(false);
}

}  // namespace kelvaro
