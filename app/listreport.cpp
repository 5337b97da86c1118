// A list run's messages, kept until the run ends.
#include "listreport.h"

namespace kelvaro {

void ListReport::add(const std::string &message) {
    if (!message.empty())
        messages_.push_back(message);
}

// The count rises as soon as the function is handed out, so runList's wait holds until that
// function runs; each call adds its message, then lowers the count by one.
std::function<void(const std::string &)> ListReport::awaitLater() {
    ++awaited_;
    return [report = shared_from_this()](const std::string &message) {
        report->add(message);
        --report->awaited_;
    };
}

std::string ListReport::message() const {
    std::string all;
    for (const std::string &message : messages_)
        all += (all.empty() ? "" : "\n\n") + message;
    return all;
}

}  // namespace kelvaro
