// Helper threads for one framework call: started per call, joined before it returns.
// Starting a thread costs tens of microseconds, nothing beside the milliseconds of the work it
// shares, so no pool outlives the call.
#include "parallel.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace framework::parallel {

unsigned helperThreads() {
    const unsigned processors = std::thread::hardware_concurrency();  // 0 when unknown
    return processors > 1 ? processors - 1 : 0;
}

unsigned helpersFor(size_t parts) {
    return parts == 0 ? 0 : static_cast<unsigned>(std::min<size_t>(helperThreads(), parts - 1));
}

void onThreads(unsigned helpers, const std::function<void()> &work, Meanwhile meanwhile) {
    if (answersEvents(meanwhile)) {
        onHelpersWhileAnswering(helpers + 1, work);
        return;
    }
    std::vector<std::thread> threads;
    try {
        threads.reserve(helpers);
        while (threads.size() < helpers)
            threads.emplace_back(work);
    } catch (const std::system_error &) {
        // A thread the system would not start: the threads that did start share the parts.
    } catch (const std::bad_alloc &) {
    }
    work();
    for (std::thread &thread : threads)
        thread.join();
}

void forEachPart(size_t count, const std::function<void(size_t)> &part, Meanwhile meanwhile) {
    if (count == 0)
        return;
    Parts parts(count);
    onThreads(helpersFor(count), [&] {
        while (const std::optional<size_t> i = parts.next())
            part(*i);
    }, meanwhile);
}

}  // namespace framework::parallel
