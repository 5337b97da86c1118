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
    auto r1 = openPicture(base1 + "R.jpg");
    auto l1 = openPicture(base1 + "L.jpg");
    control<framework::Canvas>("Canvas1")->setBackdrop(r1);
    control<framework::Canvas>("Canvas2")->setBackdrop(l1);
    if (!control<framework::RadioButton>("RadioButton1")->Value()) {
        const std::string base2 = baseName(bildpfad2);
        auto r2 = openPicture(base2 + "R.jpg");
        auto l2 = openPicture(base2 + "L.jpg");
        control<framework::Canvas>("Canvas3")->setBackdrop(r2);
        control<framework::Canvas>("Canvas4")->setBackdrop(l2);
    }
    Rprogress = 0;
    controlByName("ProgressWheel1")->setVisible(false);
}

void Window1::CmdTick(int32_t count) {
    control<framework::StaticText>("StaticText2")->setText(framework::CStr(count) + " Seconds");
}

// The output of the first runner, whichever runner has output.
void Window1::CmdDataAvailable() {
    control<framework::Listbox>("Listbox1")->AddRow(pMyCmd->ReadAll());
}

}  // namespace kelvaro
