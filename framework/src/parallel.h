// Helper threads inside one framework call, for work whose parts are independent: encoding strips
// of a JPEG, filling or scaling rows of a picture, reading pictures side by side. The call returns
// only when every part is done, and the parts touch only memory the call owns, so nothing the
// program can see changes order, apart from the events that a caller's Meanwhile::AnswerEvents
// lets run meanwhile. Parts must not throw or raise events. A part may make objects and count
// their references, as reading a picture does, as long as no other thread reaches them before the
// call returns: the count is not shared between threads.
#pragma once

#include "framework/meanwhile.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>

namespace framework::parallel {

// The helper threads worth starting besides the calling thread: one less than the processors,
// 0 when the system does not say how many there are.
unsigned helperThreads();

// The helper threads worth starting for work of `parts` parts: helperThreads(), but never so many
// that a thread would find no part left.
unsigned helpersFor(size_t parts);

// Hands out the part numbers 0 to count - 1, each once, to whichever thread asks first.
class Parts {
public:
    explicit Parts(size_t count) : count_(count) {}
    // The next part, or nullopt when every part has been handed out.
    std::optional<size_t> next() {
        const size_t part = next_.fetch_add(1, std::memory_order_relaxed);
        return part < count_ ? std::optional(part) : std::nullopt;
    }

private:
    const size_t count_;
    std::atomic<size_t> next_{0};
};

// Runs work on the calling thread and on up to `helpers` helper threads at once, and returns when
// every one of those runs has returned. Each run takes its parts from shared Parts until none is
// left, so a helper that the system will not start only leaves its share to the others. When
// answersEvents(meanwhile), work runs on helpers + 1 helper threads instead (one even for
// helpers 0) and the calling thread answers events meanwhile.
void onThreads(unsigned helpers, const std::function<void()> &work,
               Meanwhile meanwhile = Meanwhile::HoldEvents);

// Calls part(i) for every i in [0, count), spread as onThreads spreads work, with
// helpersFor(count) helpers.
void forEachPart(size_t count, const std::function<void(size_t)> &part,
                 Meanwhile meanwhile = Meanwhile::HoldEvents);

// Runs work on `threads` helper threads (at least one) while the calling thread answers events,
// and returns when every run has returned. If no helper thread can be started, the calling thread
// runs work itself. Events that run meanwhile must not touch what work works on.
void onHelpersWhileAnswering(unsigned threads, const std::function<void()> &work);

// Whether a call that was passed meanwhile answers events while it works: AnswerEvents on the
// main thread of a running toolkit.
bool answersEvents(Meanwhile meanwhile);

}  // namespace framework::parallel
