// What one list run has to tell: the messages of the steps it starts, gathered while it runs,
// also the reports of extractions that come after their step has returned, so that the run goes
// on unattended and tells everything once, at its end. Knows no window.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvaro {

class ListReport : public std::enable_shared_from_this<ListReport> {
public:
    // Keeps a step's message; an empty one says nothing.
    void add(const std::string &message);

    // Where a report that comes later goes (an extraction's, once its commands have ended): the
    // run awaits it until the answered function has been called with it. The function keeps
    // the report alive; the report must be held by a std::shared_ptr.
    std::function<void(const std::string &)> awaitLater();
    bool awaiting() const { return awaited_ > 0; }

    // Everything kept, in the order it came, as one message; empty when there is nothing to tell.
    std::string message() const;

private:
    std::vector<std::string> messages_;
    size_t awaited_ = 0;
};

}  // namespace kelvaro
