// Child processes: output, completion, exit status, process groups, time-outs, and what happens
// to a command whose Shell goes away.
#include "eventwait.h"

#include "tempfolder.h"

#include "framework/eventloop.h"
#include "framework/folderitem.h"
#include "framework/shell.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framework {
namespace {

using kelvarotest::TempFolder;
using kelvarotest::waitUntil;

class RecordingShell : public Shell {
public:
    RecordingShell() { Mode = 1; }
    std::string output;
    int dataEvents = 0;
    int completions = 0;
    int *completionsSeenAfterRelease = nullptr;

protected:
    void DataAvailable() override {
        ++dataEvents;
        output += ReadAll();
    }
    void Completed() override { ++completions; }
};

bool processAlive(pid_t pid) { return kill(pid, 0) == 0; }

TEST(Shell, executeReturnsAtOnceAndEventsBringOutputAndEnd) {
    auto shell = make<RecordingShell>();
    shell->Execute("printf 'one\\n'; printf 'two\\n' >&2; exit 3");
    EXPECT_GT(shell->PID(), 0);
    EXPECT_EQ(shell->ErrorCode(), -1);
    ASSERT_TRUE(waitUntil([&] { return shell->completions > 0; }));
    EXPECT_EQ(shell->completions, 1);
    EXPECT_EQ(shell->output, "one\ntwo\n");
    EXPECT_EQ(shell->Transcript(), "one\ntwo\n");
    EXPECT_EQ(shell->ErrorCode(), 3);
    EXPECT_FALSE(shell->IsRunning());
}

TEST(Shell, largeOutputIsNeitherLostNorBlocking) {
    auto shell = make<RecordingShell>();
    // 4 MiB, far beyond a pipe's buffer, on both streams.
    shell->Execute("head -c 2097152 /dev/zero | tr '\\0' a; head -c 2097152 /dev/zero | tr "
                   "'\\0' b >&2");
    ASSERT_TRUE(waitUntil([&] { return shell->completions > 0; }, 30000));
    EXPECT_EQ(shell->output.size(), 4194304u);
    EXPECT_EQ(std::count(shell->output.begin(), shell->output.end(), 'a'), 2097152);
}

TEST(Shell, commandLineBytesReachTheShellUnchanged) {
    auto shell = make<RecordingShell>();
    shell->Execute("printf %s \\\xff\\\xfe\\ \xc3\xa9");
    ASSERT_TRUE(waitUntil([&] { return shell->completions > 0; }));
    EXPECT_EQ(shell->output, "\xff\xfe \xc3\xa9");
}

TEST(Shell, commandRunsInAProcessGroupOfItsOwn) {
    auto shell = make<RecordingShell>();
    shell->Execute("sleep 5");
    EXPECT_EQ(getpgid(shell->PID()), shell->PID());
    shell->Close();
    ASSERT_TRUE(waitUntil([&] { return shell->completions > 0; }));
    EXPECT_EQ(shell->ErrorCode(), 128 + SIGKILL);
}

TEST(Shell, timeOutEndsTheWholeGroupAndCompletes) {
    auto shell = make<RecordingShell>();
    shell->TimeOut = 300;
    shell->Execute("sleep 30 & echo $!; wait");
    ASSERT_TRUE(waitUntil([&] { return !shell->output.empty(); }));
    const pid_t background = std::stoi(shell->output);
    ASSERT_TRUE(waitUntil([&] { return shell->completions > 0; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return !processAlive(background); }, 2000));
}

TEST(Shell, eventsArriveInsideTheBackgroundYield) {
    auto shell = make<RecordingShell>();
    shell->Execute("echo hi");
    QElapsedTimer clock;
    clock.start();
    while (shell->completions == 0 && clock.elapsed() < 10000)
        RuntimeBackgroundTask();
    EXPECT_EQ(shell->completions, 1);
    EXPECT_EQ(shell->output, "hi\n");
}

TEST(Shell, aReleasedShellsCommandRunsOnWithoutEvents) {
    int alive = 0;
    struct Counted : RecordingShell {
        explicit Counted(int *alive) : alive_(alive) { ++*alive_; }
        ~Counted() override { --*alive_; }
        int *alive_;
    };
    auto shell = make<Counted>(&alive);
    shell->Execute("sleep 0.3; echo done");
    const pid_t pid = shell->PID();
    shell.reset();
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(processAlive(pid));
    // The command ends by itself and is reaped, with no one left to tell.
    EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); }, 5000));
}

TEST(Shell, aHandlerMayDropTheLastReference) {
    struct SelfDropping : RecordingShell {
        Ref<Shell> *holder = nullptr;
        void Completed() override { holder->reset(); }
    };
    auto shell = make<SelfDropping>();
    Ref<Shell> holder = shell;
    shell->holder = &holder;
    shell.reset();
    holder->Execute("true");
    EXPECT_TRUE(waitUntil([&] { return !holder; }));
}

TEST(Shell, runtimeEndsEveryCommandStillRunning) {
    auto shell = make<RecordingShell>();
    shell->Execute("sleep 30 & echo $!; wait");
    ASSERT_TRUE(waitUntil([&] { return !shell->output.empty(); }));
    const pid_t background = std::stoi(shell->output);
    const pid_t pid = shell->PID();
    RuntimeEndChildProcesses();
    EXPECT_TRUE(waitUntil([&] { return !processAlive(background) && !processAlive(pid); }, 2000));
}

// Sets an environment variable of the program for the life of the object.
class EnvironmentSetting {
public:
    EnvironmentSetting(const char *name, const std::string &value) : name_(name) {
        if (const char *old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentSetting() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char *name_;
    std::optional<std::string> old_;
};

// A name quoted for the shell has a backslash before each special byte and its bytes from 0x80 as
// they are. In GBK, bash reads such a byte and the backslash after it as one character, which
// would leave the next backtick unescaped: "\xB5`\xB5`" would run the command named by the bytes
// B5 5C. That command is the canary here. A ctest entry runs this test with bash as /bin/sh.
TEST(ShellLocale, aQuotedNameRunsNothingUnderADoubleByteLocaleOfTheUser) {
    TempFolder folder;
    const std::string makeLocale =
        "localedef -f GBK -i zh_CN " + folder / "zh_CN.GBK" + " >/dev/null 2>&1";
    if (std::system(makeLocale.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot make a GBK locale here";
    const std::string canaryName = "\xB5\\";
    const std::string canaryTrace = folder / "canary-ran";
    const std::string bin = folder / "bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    kelvarotest::writeFile(bin + "/" + canaryName, "#!/bin/sh\ntouch " + canaryTrace + "\n");
    ASSERT_EQ(chmod((bin + "/" + canaryName).c_str(), 0755), 0);
    EnvironmentSetting path("PATH", bin + ":" + std::getenv("PATH"));
    EnvironmentSetting locales("LOCPATH", folder.path());
    EnvironmentSetting locale("LC_ALL", "zh_CN.GBK");

    const std::string name = "/p/\xB5`\xB5`.mpo";
    auto shell = make<RecordingShell>();
    shell->Execute("printf %s " + FolderItem(name).ShellPath());
    ASSERT_TRUE(waitUntil([&] { return shell->completions > 0; }));
    EXPECT_EQ(shell->output, name);
    EXPECT_NE(access(canaryTrace.c_str(), F_OK), 0) << "a command in the name ran";

    // The canary is found and runs when called by its name.
    auto control = make<RecordingShell>();
    control->Execute("'" + canaryName + "'");
    ASSERT_TRUE(waitUntil([&] { return control->completions > 0; }));
    EXPECT_EQ(access(canaryTrace.c_str(), F_OK), 0) << control->output;
}

// Every command gives back the descriptors it took: with few descriptors allowed, many more
// commands than that run one after another, each to a status of its own. Run in a process of its
// own, since the limit holds for the whole process.
class ShellDescriptors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The child's part: 0 when every command ran and ended with its own status.
int runManyCommandsWithFewDescriptors() {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    limit.rlim_cur = 64;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    for (int i = 0; i < 300; ++i) {
        auto shell = make<RecordingShell>();
        shell->Execute("exit " + std::to_string(i % 7));
        if (!waitUntil([&] { return shell->completions > 0; }) || shell->ErrorCode() != i % 7) {
            std::fprintf(stderr, "command %d ended with %d\n", i, shell->ErrorCode());
            return 1;
        }
    }
    return 0;
}

TEST_F(ShellDescriptors, manyCommandsRunUnderALowLimitOfOpenFiles) {
    EXPECT_EXIT(std::_Exit(runManyCommandsWithFewDescriptors()), ::testing::ExitedWithCode(0), "");
}

TEST(Shell, onlyAsynchronousModeIsOffered) {
    auto shell = make<Shell>();
    EXPECT_THROW(shell->Execute("true"), ProgrammingError);
}

}  // namespace
}  // namespace framework
