// Timers on the toolkit's timer.
#include "framework/timer.h"

#include "framework/eventloop.h"

#include <QTimer>

#include <algorithm>

namespace framework {

struct Timer::Clock {
    QTimer timer;
};

Timer::Timer() : clock_(std::make_unique<Clock>()) {
    // The timer is also the connection's context, so the connection ends when the Clock and its
    // timer are destroyed with this Timer.
    QObject::connect(&clock_->timer, &QTimer::timeout, &clock_->timer, [this] {
        // The handler may drop the last reference to this timer.
        Ref<Timer> keep(this);
        invokeGuarded([this] { Action(); });
    });
    restart();
}

Timer::~Timer() = default;

void Timer::setMode(int32_t mode) {
    mode_ = mode;
    restart();
}

void Timer::setPeriod(int32_t milliseconds) {
    period_ = milliseconds;
    restart();
}

void Timer::setEnabled(bool enabled) {
    enabled_ = enabled;
    restart();
}

void Timer::Reset() { restart(); }

// Every setter and Reset come here: the count starts over with the current settings, and a
// disabled timer or ModeOff leaves it stopped.
void Timer::restart() {
    QTimer &t = clock_->timer;
    t.stop();
    if (!enabled_ || mode_ == ModeOff)
        return;
    t.setSingleShot(mode_ == ModeSingle);
    // A period below 1 ms, such as 0 or -5, runs at 1 ms.
    t.start(std::max<int32_t>(period_, 1));
}

}  // namespace framework
