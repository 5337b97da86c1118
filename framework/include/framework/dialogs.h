// Modal dialogs, message boxes and opening URLs, behind one interface: the toolkit's dialogs in the
// program, a scripted stand-in in tests that records what was shown and answers from a queue.
#pragma once

#include "framework/folderitem.h"
#include "framework/object.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual void showMessage(const std::string &text) = 0;
    virtual void openURL(const std::string &url) = 0;
    // An existing file the user chose, or nil when the dialog was cancelled.
    virtual Ref<FolderItem> chooseFileToOpen(const std::string &filter) = 0;
};

// Replaces the provider for the rest of the run (or until replaced again); the toolkit's own is
// used until then, and again after a nullptr.
void setDialogProvider(std::unique_ptr<DialogProvider> provider);
DialogProvider &dialogProvider();

// Records messages and URLs; answers open dialogs from a queue, nil (cancel) once it is empty.
class ScriptedDialogs : public DialogProvider {
public:
    void showMessage(const std::string &text) override { messages.push_back(text); }
    void openURL(const std::string &url) override { urls.push_back(url); }
    Ref<FolderItem> chooseFileToOpen(const std::string &filter) override;

    std::vector<std::string> messages;
    std::vector<std::string> urls;
    std::vector<std::string> filters;
    std::deque<Ref<FolderItem>> answers;
};

void MsgBox(std::string_view text);
void ShowURL(std::string_view url);
// The open-file dialog; filter names registered file types, separated by ";" ("JPEG;MPO"), and
// the dialog offers the files of their extensions; "" offers every file. Nil on cancel.
Ref<FolderItem> GetOpenFolderItem(std::string_view filter);

}  // namespace framework
