// A step's run: its flag and wheel, and the test for ending early.
#include "steprun.h"

#include "framework/eventloop.h"

namespace kelvaro {

bool workMustStop(const framework::Window &window) {
    return framework::RuntimeQuitRequested() || !window.isOpen();
}

StepRun::StepRun(const framework::Window &window, int32_t &flag,
                 framework::Ref<framework::RectControl> wheel)
    : window_(window), flag_(flag), wheel_(std::move(wheel)) {
    flag_ = 1;
}

StepRun::~StepRun() {
    flag_ = 0;
    if (wheel_)
        wheel_->setVisible(false);
}

}  // namespace kelvaro
