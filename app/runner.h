// The runner of one exiftool command line, its tick timer, and the interface through which both
// report to their owner window.
#pragma once

#include "framework/object.h"
#include "framework/shell.h"
#include "framework/timer.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace kelvaro {

// What a runner and its timer call on their owner; the owner is not told which runner called.
class ifMyCmd {
public:
    virtual ~ifMyCmd() = default;
    // A runner's command has ended.
    virtual void CmdComplete() = 0;
    // A runner's timer has ticked; count is the number of ticks of all timers so far.
    virtual void CmdTick(int32_t count) = 0;
    // A runner has output.
    virtual void CmdDataAvailable() = 0;
};

// Ticks once a second for its owner. All CmdTick timers share one count for the program's life.
class CmdTick : public framework::Timer {
public:
    // Repeating every 1000 ms, for owner.
    explicit CmdTick(framework::InterfaceRef<ifMyCmd> owner);
    virtual void Event_Action();

protected:
    void Action() override { Event_Action(); }
    framework::InterfaceRef<ifMyCmd> pParent;
};

// Runs one command line asynchronously and reports to its owner; its timer ticks from its
// construction until the command has completed.
class MyCmd : public framework::Shell {
public:
    explicit MyCmd(framework::InterfaceRef<ifMyCmd> owner);
    ~MyCmd() override;

    // Restarts the timer's countdown, then starts the command.
    void Execute(std::string_view command) override;
    virtual void Event_DataAvailable();
    virtual void Event_Completed();

    // then is called once, after the owner, when the command has completed.
    void whenCompleted(std::function<void(MyCmd &)> then);

protected:
    void DataAvailable() override { Event_DataAvailable(); }
    void Completed() override { Event_Completed(); }

    framework::InterfaceRef<ifMyCmd> pParent;
    framework::Ref<framework::Timer> pTick;

private:
    std::function<void(MyCmd &)> whenCompleted_;
};

}  // namespace kelvaro
