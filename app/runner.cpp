// The runners and their timers, and the main window's side of them: what it does when a runner
// completes, ticks or has output.
#include "runner.h"

#include "sourcefiles.h"
#include "extraction.h"
#include "window1.h"

#include "framework/folderitem.h"
#include "framework/strings.h"

namespace kelvaro {

CmdTick::CmdTick(framework::InterfaceRef<ifMyCmd> owner) : pParent(std::move(owner)) {
    setMode(ModeMultiple);
    setPeriod(1000);
}

void CmdTick::Event_Action() {
    // One count for the whole program, never reset: every timer adds to it.
    static int32_t i = 0;
    i = i + 1;
    pParent->CmdTick(i);
}

MyCmd::MyCmd(framework::InterfaceRef<ifMyCmd> owner)
    : pParent(owner), pTick(framework::make<kelvaro::CmdTick>(owner)) {
    Mode = 1;
}

MyCmd::~MyCmd() {
    pParent.reset();
    pTick.reset();
}

void MyCmd::setExtraction(std::shared_ptr<ExtractionRun> extraction) {
    extraction_ = std::move(extraction);
}

void MyCmd::Execute(std::string_view command) {
    pTick->Reset();
    framework::Shell::Execute(command);
}

void MyCmd::Event_DataAvailable() { pParent->CmdDataAvailable(); }

void MyCmd::Event_Completed() {
    pTick->setEnabled(false);
    pParent->CmdComplete();
    if (auto extraction = std::move(extraction_))
        extraction->runnerCompleted(*this);
}

// Shows the pictures of both sources as they stand now, whichever runner completed.
void Window1::CmdComplete() {
    const std::string base1 = baseName(bildpfad1);
    showThumbnail("Canvas1", base1 + "R.jpg");
    showThumbnail("Canvas2", base1 + "L.jpg");
    if (!control<framework::RadioButton>("RadioButton1")->Value()) {
        const std::string base2 = baseName(bildpfad2);
        showThumbnail("Canvas3", base2 + "R.jpg");
        showThumbnail("Canvas4", base2 + "L.jpg");
    }
    Rprogress = 0;
    controlByName("ProgressWheel1")->setVisible(false);
}

// The completions of one extraction come close together and each shows all pictures; a file that
// is still the unchanged file a thumbnail shows is not decoded again. The stamp is taken before
// reading, so a file that changes while it is read is read again next time.
void Window1::showThumbnail(const char *name, const std::string &shellPath) {
    auto canvas = control<framework::Canvas>(name);
    ShownFile &shown = thumbnails_[name];
    const FileStamp stamp = fileStamp(shellPath);
    if (shown.path == shellPath && shown.stamp == stamp && stamp.size >= 0 &&
        shown.setting == canvas->backdropSettings())
        return;
    // Decoded no larger than the canvas shows it: a thumbnail needs a few hundred pixels across.
    canvas->setBackdrop(openPicture(shellPath, canvas->Width(), canvas->Height()));
    shown = {shellPath, stamp, canvas->backdropSettings()};
}

void Window1::CmdTick(int32_t count) {
    control<framework::StaticText>("StaticText2")->setText(framework::CStr(count) + " Seconds");
}

// The output of the first runner, whichever runner has output.
void Window1::CmdDataAvailable() {
    control<framework::Listbox>("Listbox1")->AddRow(pMyCmd->ReadAll());
}

}  // namespace kelvaro
