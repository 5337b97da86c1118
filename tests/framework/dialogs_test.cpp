// The dialog functions reach whichever provider is installed; the scripted one records and
// answers in order.
#include "framework/dialogs.h"

#include <gtest/gtest.h>

using namespace framework;

namespace {

// Each test runs against a fresh ScriptedDialogs that the dialog functions reach through whatever
// provider is installed.
class Dialogs : public testing::Test {
protected:
    // The unique_ptr is moved into setDialogProvider, so the fixture keeps only a raw pointer
    // through which it reads what was recorded and queues answers.
    void SetUp() override {
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs_ = scripted.get();
        setDialogProvider(std::move(scripted));
    }
    void TearDown() override { setDialogProvider(nullptr); }

    ScriptedDialogs *dialogs_ = nullptr;
};

TEST_F(Dialogs, MessagesAndURLsAreRecordedInOrder) {
    MsgBox("first");
    ShowURL("file:///tmp/a%20b");
    MsgBox(" second ");
    // Messages keep their leading and trailing spaces as given, and ShowURL calls go to their own
    // list rather than among the messages.
    EXPECT_EQ(dialogs_->messages, (std::vector<std::string>{"first", " second "}));
    EXPECT_EQ(dialogs_->urls, std::vector<std::string>{"file:///tmp/a%20b"});
}

TEST_F(Dialogs, OpenDialogsAreAnsweredFromTheQueueThenCancelled) {
    dialogs_->answers.push_back(make<FolderItem>("/tmp/left.mpo"));
    dialogs_->answers.push_back(make<FolderItem>("/tmp/right.mpo"));
    EXPECT_EQ(GetOpenFolderItem("MPO")->NativePath(), "/tmp/left.mpo");
    EXPECT_EQ(GetOpenFolderItem("")->NativePath(), "/tmp/right.mpo");
    // The third dialog finds the queue empty and answers nil, as a cancel would; even so, every
    // filter asked for is recorded in order, the empty one included.
    EXPECT_FALSE(GetOpenFolderItem("MPO"));
    EXPECT_EQ(dialogs_->filters, (std::vector<std::string>{"MPO", "", "MPO"}));
}

}  // namespace
