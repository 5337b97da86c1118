// Work on helper threads while the main thread goes on answering events. The last helper to end
// wakes the main thread's event wait, so the call returns as soon as the work is done.
#include "framework/eventloop.h"
#include "parallel.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace framework {

namespace {

// How many AnswerEventsWhileWorking scopes are open around the main thread's current work; 0
// inside an event handler that runs during that work, which is not part of it.
int answeringScopes = 0;

// The main thread's event dispatcher, or nil when the calling thread is another one or there is
// no toolkit application.
QAbstractEventDispatcher *mainDispatcherHere() {
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() ? QAbstractEventDispatcher::instance()
                                                            : nullptr;
}

}  // namespace

AnswerEventsWhileWorking::AnswerEventsWhileWorking() { ++answeringScopes; }
AnswerEventsWhileWorking::~AnswerEventsWhileWorking() { --answeringScopes; }

namespace parallel {

// The count belongs to the main thread: other threads must not read it.
bool mainThreadAnswersEvents() { return mainDispatcherHere() && answeringScopes > 0; }

void onHelpersWhileAnswering(unsigned threads, const std::function<void()> &work) {
    QAbstractEventDispatcher *dispatcher = mainDispatcherHere();
    // The calling thread holds one count until every helper has been started, so that helpers
    // that end early cannot make the count reach 0 while more are still to come.
    std::atomic<size_t> running{1};
    const auto finish = [&] {
        if (running.fetch_sub(1) == 1 && dispatcher)
            dispatcher->wakeUp();
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads);
        while (helpers.size() < std::max(threads, 1u)) {
            ++running;
            try {
                helpers.emplace_back([&] {
                    work();
                    finish();
                });
            } catch (...) {
                --running;
                throw;
            }
        }
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) {
    }
    if (helpers.empty())
        work();
    finish();
    while (dispatcher && running.load() != 0) {
        // Handlers that run now are not part of this work: their own drawing holds events.
        const int scopes = std::exchange(answeringScopes, 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        answeringScopes = scopes;
    }
    for (std::thread &helper : helpers)
        helper.join();
}

void forEachPartWhileYielding(size_t count, const std::function<void(size_t)> &part) {
    if (count == 0)
        return;
    Parts parts(count);
    const unsigned threads =
        static_cast<unsigned>(std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency())));
    onHelpersWhileAnswering(threads, [&] {
        while (const std::optional<size_t> i = parts.next())
            part(*i);
    });
}

}  // namespace parallel

}  // namespace framework
