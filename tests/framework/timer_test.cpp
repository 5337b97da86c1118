// Timers: repeating, single, disabled and reset.
#include "eventwait.h"

#include "framework/timer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace framework {
namespace {

using kelvarotest::waitUntil;

// Counts the calls of Action, so a test can tell how often the timer fired.
class CountingTimer : public Timer {
public:
    int ticks = 0;

protected:
    void Action() override { ++ticks; }
};

TEST(Timer, repeatingTimerTicksUntilDisabled) {
    auto t = make<CountingTimer>();
    t->setPeriod(10);
    ASSERT_TRUE(waitUntil([&] { return t->ticks >= 3; }, 5000));
    t->setEnabled(false);
    const int stopped = t->ticks;
    // The predicate is never true, so this lets the full 100 ms pass before the count is compared.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(t->ticks, stopped);
}

TEST(Timer, singleModeTicksOnce) {
    auto t = make<CountingTimer>();
    t->setPeriod(10);
    t->setMode(Timer::ModeSingle);
    waitUntil([] { return false; }, 150);
    EXPECT_EQ(t->ticks, 1);
}

TEST(Timer, resetPutsTheNextTickAFullPeriodAway) {
    auto t = make<CountingTimer>();
    t->setPeriod(200);
    QElapsedTimer clock;
    clock.start();
    waitUntil([] { return false; }, 150);
    // Reset at about 150 ms moves the next tick from 200 ms to about 150 + 200 = 350 ms after the
    // start. The bound of 340 leaves 10 ms for timer imprecision.
    t->Reset();
    ASSERT_TRUE(waitUntil([&] { return t->ticks > 0; }, 5000));
    EXPECT_GE(clock.elapsed(), 340);
}

}  // namespace
}  // namespace framework
