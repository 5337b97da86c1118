// Work on helper threads while the main thread goes on answering events. The last helper to end
// wakes the main thread's event wait, so the call returns as soon as the work is done.
#include "parallel.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace framework {

namespace {

// The main thread's event dispatcher, or nil when the calling thread is another one or there is
// no toolkit application.
QAbstractEventDispatcher *mainDispatcherHere() {
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() ? QAbstractEventDispatcher::instance()
                                                            : nullptr;
}

}  // namespace

namespace parallel {

bool answersEvents(Meanwhile meanwhile) {
    return meanwhile == Meanwhile::AnswerEvents && mainDispatcherHere();
}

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
    while (dispatcher && running.load() != 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    for (std::thread &helper : helpers)
        helper.join();
}

}  // namespace parallel

}  // namespace framework
