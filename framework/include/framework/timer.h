// Timer: raises Action after Period milliseconds (Mode 1, once) or every Period milliseconds
// (Mode 2), while Enabled. A new timer is enabled.
#pragma once

#include "framework/object.h"

#include <cstdint>
#include <memory>

namespace framework {

class Timer : public Object {
public:
    static constexpr int32_t ModeOff = 0;
    static constexpr int32_t ModeSingle = 1;
    static constexpr int32_t ModeMultiple = 2;

    Timer();
    ~Timer() override;

    int32_t Mode() const { return mode_; }
    void setMode(int32_t mode);
    int32_t Period() const { return period_; }
    void setPeriod(int32_t milliseconds);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Restarts the countdown: the next Action comes a full period from now.
    void Reset();

protected:
    // The event; a subclass handles it by overriding.
    virtual void Action() {}

private:
    void restart();
    struct Clock;
    std::unique_ptr<Clock> clock_;
    int32_t mode_ = ModeMultiple;
    int32_t period_ = 1000;
    bool enabled_ = true;
};

}  // namespace framework
