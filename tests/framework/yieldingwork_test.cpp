// Work on helper threads while the main thread answers events.
#include "parallel.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using framework::Meanwhile;
using framework::parallel::forEachPart;

TEST(WorkWhileYielding, EveryPartRunsOnce) {
    for (const Meanwhile meanwhile : {Meanwhile::HoldEvents, Meanwhile::AnswerEvents}) {
        for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{100}}) {
            std::vector<std::atomic<int>> runs(count);
            forEachPart(count, [&](size_t i) { ++runs[i]; }, meanwhile);
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(runs[i], 1) << "part " << i << " of " << count;
        }
    }
}

// Parts that each wait for an event on the main thread, at most until bound; how many saw it.
int partsThatSawAnEvent(size_t count, Meanwhile meanwhile, std::chrono::milliseconds bound) {
    std::atomic<bool> eventRan{false};
    const QObject receiver;  // takes the event along if it has not run by the end
    QTimer::singleShot(0, &receiver, [&] { eventRan = true; });
    std::atomic<int> sawEvent{0};
    forEachPart(count, [&](size_t) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!eventRan && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (eventRan)
            ++sawEvent;
    }, meanwhile);
    return sawEvent;
}

constexpr std::chrono::seconds Long(20);
constexpr std::chrono::milliseconds Short(50);

// The parts can only end early once an event on the main thread has run: a main thread that
// waited without answering events would leave them waiting until their bound. One part too,
// which has no helper to share it with.
TEST(WorkWhileYielding, EventsRunWhileThePartsWork) {
    for (const size_t count : {size_t{1}, size_t{4}})
        EXPECT_EQ(partsThatSawAnEvent(count, Meanwhile::AnswerEvents, Long), int(count))
            << count << " parts";
}

// Held, the events wait until the work is done: no handler can change what the parts work on.
TEST(WorkWhileYielding, HeldEventsWaitUntilThePartsAreDone) {
    for (const size_t count : {size_t{1}, size_t{4}})
        EXPECT_EQ(partsThatSawAnEvent(count, Meanwhile::HoldEvents, Short), 0) << count << " parts";
}

// A handler that runs during work that answers events holds the events of its own calls unless
// it says otherwise: it is not part of that work.
TEST(WorkWhileYielding, AHandlerThatRunsMeanwhileHoldsItsOwnEvents) {
    int innerSawEvent = -1;
    const QObject receiver;
    QTimer::singleShot(0, &receiver, [&] {
        innerSawEvent = partsThatSawAnEvent(2, Meanwhile::HoldEvents, Short);
    });
    EXPECT_EQ(partsThatSawAnEvent(4, Meanwhile::AnswerEvents, Long), 4);
    EXPECT_EQ(innerSawEvent, 0);
}

TEST(WorkWhileYielding, OnAnotherThreadItOnlyWaits) {
    std::atomic<int> parts{0};
    std::thread other([&] { forEachPart(8, [&](size_t) { ++parts; }, Meanwhile::AnswerEvents); });
    other.join();
    EXPECT_EQ(parts, 8);
}

}  // namespace
