// Where the main window's steps tell what they have to tell: in a message box, or in the report
// of the list run that started them.
#include "window1.h"

#include "framework/dialogs.h"

namespace kelvaro {

void StepMessages::tell(const std::string &message) const {
    if (message.empty())
        return;
    if (listReport_)
        listReport_->add(message);
    else
        framework::MsgBox(message);
}

std::function<void(const std::string &)> StepMessages::later() const {
    if (listReport_)
        return listReport_->awaitLater();
    return [](const std::string &message) { StepMessages(nullptr).tell(message); };
}

}  // namespace kelvaro
