// Work on helper threads while the main thread answers events.
#include "framework/eventloop.h"
#include "parallel.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using framework::parallel::forEachPartWhileYielding;

TEST(WorkWhileYielding, EveryPartRunsOnce) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{100}}) {
        std::vector<std::atomic<int>> runs(count);
        forEachPartWhileYielding(count, [&](size_t i) { ++runs[i]; });
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i], 1) << "part " << i << " of " << count;
    }
}

// The parts can only end once an event on the main thread has run: a main thread that waited
// without answering events would leave them waiting until their bound and fail.
TEST(WorkWhileYielding, EventsRunWhileThePartsWork) {
    std::atomic<bool> eventRan{false};
    QTimer::singleShot(0, [&] { eventRan = true; });
    std::atomic<int> sawEvent{0};
    forEachPartWhileYielding(4, [&](size_t) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!eventRan && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (eventRan)
            ++sawEvent;
    });
    EXPECT_EQ(sawEvent, 4);
}

// Inside the scope, the framework's shared-out work lets events run too, but not inside the
// handlers of those events, which are not part of the work.
TEST(WorkWhileYielding, SharedOutWorkAnswersEventsOnlyInsideTheScope) {
    EXPECT_FALSE(framework::parallel::mainThreadAnswersEvents());
    const framework::AnswerEventsWhileWorking answering;
    EXPECT_TRUE(framework::parallel::mainThreadAnswersEvents());
    std::atomic<bool> eventRan{false};
    bool answeringInHandler = true;
    QTimer::singleShot(0, [&] {
        answeringInHandler = framework::parallel::mainThreadAnswersEvents();
        eventRan = true;
    });
    std::atomic<int> sawEvent{0};
    framework::parallel::Parts parts(6);
    framework::parallel::onThreads(2, [&] {
        while (parts.next()) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!eventRan && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (eventRan)
                ++sawEvent;
        }
    });
    EXPECT_EQ(sawEvent, 6);
    EXPECT_FALSE(answeringInHandler);
    EXPECT_TRUE(framework::parallel::mainThreadAnswersEvents());
}

TEST(WorkWhileYielding, OnAnotherThreadItOnlyWaits) {
    std::atomic<int> parts{0};
    std::thread other([&] { forEachPartWhileYielding(8, [&](size_t) { ++parts; }); });
    other.join();
    EXPECT_EQ(parts, 8);
}

}  // namespace
