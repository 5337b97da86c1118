// A step's run: its flag and wheel.
#include "steprun.h"

#include <utility>

namespace kelvaro {

StepRun::StepRun(int32_t &flag, framework::Ref<framework::RectControl> wheel)
    : flag_(flag), wheel_(std::move(wheel)) {
    flag_ = 1;
}

StepRun::~StepRun() {
    flag_ = 0;
    if (wheel_)
        wheel_->setVisible(false);
}

}  // namespace kelvaro
