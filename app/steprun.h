// One run of a step that works inside a button's event (a print, a list run): its busy flag and
// progress wheel, put back on every way out, and whether the user has meanwhile quit the program
// or closed the window, in which case the step ends early without finishing its work.
#pragma once

#include "framework/controls.h"
#include "framework/window.h"

#include <cstdint>

namespace kelvaro {

// Whether work that runs inside an event of window must end now: the program is quitting or the
// user has closed the window.
bool workMustStop(const framework::Window &window);

// A step fixes everything it works on when it starts, before its first yield: its source paths
// (copies of bildpfad1 and bildpfad2; a list run copies its lines), the layout, the print's path
// and where its messages go. What the user chooses while it runs (another file, the other layout,
// a changed list) counts from the next step on, never from the middle of this one.
class StepRun {
public:
    // flag becomes 1 for the step's life; at its end flag is 0 again and wheel (may be nil) hidden.
    StepRun(const framework::Window &window, int32_t &flag, framework::Ref<framework::RectControl> wheel);
    ~StepRun();
    StepRun(const StepRun &) = delete;
    StepRun &operator=(const StepRun &) = delete;

    bool mustStop() const { return workMustStop(window_); }

private:
    const framework::Window &window_;
    int32_t &flag_;
    framework::Ref<framework::RectControl> wheel_;
};

}  // namespace kelvaro
