// The runners and their timers.
#include "runner.h"

#include <utility>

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

void MyCmd::whenCompleted(std::function<void(MyCmd &)> then) { whenCompleted_ = std::move(then); }

void MyCmd::Execute(std::string_view command) {
    pTick->Reset();
    framework::Shell::Execute(command);
}

void MyCmd::Event_DataAvailable() { pParent->CmdDataAvailable(); }

void MyCmd::Event_Completed() {
    pTick->setEnabled(false);
    pParent->CmdComplete();
    if (auto then = std::exchange(whenCompleted_, nullptr))
        then(*this);
}

}  // namespace kelvaro
