// How a run ends when the program did not choose it: a termination signal quits as File > Quit
// does, and an exit() from inside while the runtime runs (the toolkit's, on a lost display) ends
// the commands and lets the program clean up. Each case runs in a death test's child, since it
// ends the run.
#include "eventwait.h"
#include "tempfolder.h"

#include "framework/eventloop.h"
#include "framework/shell.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace framework {
namespace {

using kelvarotest::TempFolder;

// In the child: raises the signal and ends with 0 once the runtime has been asked to quit.
[[noreturn]] void quitOn(int signal) {
    raise(signal);
    const bool quit = kelvarotest::waitUntil([] { return RuntimeQuitRequested(); }, 5000);
    kelvarotest::exitNow(quit ? 0 : 1);
}

class TerminationSignal : public testing::TestWithParam<int> {};

TEST_P(TerminationSignal, asksTheRuntimeToQuit) {
    EXPECT_EXIT(quitOn(GetParam()), testing::ExitedWithCode(0), "");
}

// A session's end (SIGTERM), Ctrl+C (SIGINT), a closed terminal (SIGHUP).
INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

// In the child: starts a command that leaves a process of its own running and writes its number
// to pidFile, asks for cleanUp to write cleanedFile, and calls exit(1) as the toolkit does.
[[noreturn]] void exitWhileACommandRuns(const std::string &pidFile,
                                        const std::string &cleanedFile) {
    auto shell = make<Shell>();
    shell->Mode = 1;
    shell->Execute("sleep 30 & echo $! >" + pidFile + ".part; mv " + pidFile + ".part " +
                   pidFile + "; wait");
    for (int i = 0; i < 500 && !std::filesystem::exists(pidFile); ++i)
        usleep(10'000);
    RuntimeWhenDisplayLost([cleanedFile] { kelvarotest::writeFile(cleanedFile, "cleaned"); });
    std::exit(1);
}

TEST(RuntimeEnd, anExitWhileTheRuntimeRunsEndsTheCommandsAndCleansUp) {
    TempFolder folder;
    const std::string pidFile = folder / "pid";
    const std::string cleanedFile = folder / "cleaned";
    EXPECT_EXIT(exitWhileACommandRuns(pidFile, cleanedFile), testing::ExitedWithCode(1), "");
    EXPECT_TRUE(std::filesystem::exists(cleanedFile)) << "the program's clean-up did not run";
    ASSERT_TRUE(std::filesystem::exists(pidFile)) << "the command did not start";
    const pid_t left = std::stoi(kelvarotest::readFile(pidFile));
    const bool ended = kelvarotest::waitUntil([&] { return kill(left, 0) != 0; }, 3000);
    if (!ended)
        kill(left, SIGKILL);
    EXPECT_TRUE(ended) << "the command's process " << left << " still runs";
}

}  // namespace
}  // namespace framework
