// The runner of the exiftool commands and the interface through which runners report to their
// owner window.
#pragma once

#include "framework/object.h"

#include <cstdint>

namespace kelvaro {

// What a runner and its timer call on their owner; the owner is not told which runner called.
class ifMyCmd {
public:
    virtual ~ifMyCmd() = default;
    // A runner's command has ended.
    virtual void CmdComplete() = 0;
    // A runner's timer has ticked; count is the number of ticks so far.
    virtual void CmdTick(int32_t count) = 0;
    // A runner has output.
    virtual void CmdDataAvailable() = 0;
};

// One exiftool run.
class MyCmd : public framework::Object {};

}  // namespace kelvaro
