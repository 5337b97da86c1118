// One run of a step that works inside a button's event (a print): its busy flag and progress
// wheel, put back on every way out.
#pragma once

#include "framework/controls.h"

#include <cstdint>

namespace kelvaro {

class StepRun {
public:
    // flag becomes 1 for the step's life; at its end flag is 0 again and wheel (may be nil) hidden.
    StepRun(int32_t &flag, framework::Ref<framework::RectControl> wheel);
    ~StepRun();
    StepRun(const StepRun &) = delete;
    StepRun &operator=(const StepRun &) = delete;

private:
    int32_t &flag_;
    framework::Ref<framework::RectControl> wheel_;
};

}  // namespace kelvaro
