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

namespace framework::parallel {

void forEachPartWhileYielding(size_t count, const std::function<void(size_t)> &part) {
    if (count == 0)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    QAbstractEventDispatcher *dispatcher =
        app && QThread::currentThread() == app->thread() ? QAbstractEventDispatcher::instance()
                                                         : nullptr;
    Parts parts(count);
    // The calling thread holds one count until every helper has been started, so that helpers
    // that end early cannot make the count reach 0 while more are still to come.
    std::atomic<size_t> running{1};
    const auto finish = [&] {
        if (running.fetch_sub(1) == 1 && dispatcher)
            dispatcher->wakeUp();
    };
    const auto work = [&] {
        while (const std::optional<size_t> i = parts.next())
            part(*i);
        finish();
    };
    const size_t wanted = std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    try {
        threads.reserve(wanted);
        while (threads.size() < wanted) {
            ++running;
            try {
                threads.emplace_back(work);
            } catch (...) {
                --running;
                throw;
            }
        }
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) {
    }
    if (threads.empty()) {
        while (const std::optional<size_t> i = parts.next())
            part(*i);
    }
    finish();
    while (dispatcher && running.load() != 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    for (std::thread &thread : threads)
        thread.join();
}

}  // namespace framework::parallel
