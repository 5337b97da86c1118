// The program benchmarks' shared parts: start-up of the program, scratch files, medians and child
// processes. Every system call is checked; a benchmark that cannot set itself up stops with a
// message rather than print figures of work it did not do.
#include "benchsupport.h"

#include "filetypes1.h"

#include "framework/application.h"
#include "framework/eventloop.h"
#include "framework/folderitem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so that the shell inherits this process's environment, including the
// QT_QPA_PLATFORM that ProgramSession sets.
extern char **environ;

namespace kelvarobench {

namespace {

// The application object of a program installed as the built bundle, wherever the benchmark runs
// from: the main window loads its sample pictures from the bundle's Resources folder.
class BundleApp : public framework::Application {
public:
    // A fixed path under KELVARO_BUNDLE_DIR, not the path of the running benchmark, so whatever
    // the framework looks up next to the executable is found in the built bundle.
    framework::Ref<framework::FolderItem> ExecutableFile() const override {
        return framework::make<framework::FolderItem>(std::string(KELVARO_BUNDLE_DIR) +
                                                      "/bin/kelvaro");
    }
};

// Exit status 2 for a bad command line, apart from the 1 that a benchmark's main returns when a
// run throws.
[[noreturn]] void usageError(const char *usage) {
    std::fprintf(stderr, "usage: %s\n", usage);
    std::exit(2);
}

// Takes the first line that starts with field; strtol skips the spaces after the prefix and stops
// at the unit, so "VmRSS:   12345 kB" gives 12345. Throws when no line matches.
long statusKiB(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return std::strtol(line.c_str() + field.size(), nullptr, 10);
    throw std::runtime_error("no " + std::string(field) + " in /proc/self/status");
}

}  // namespace

// "--runs" as the last argument fails the i + 1 < argc test and ends in the usage line; atoi turns
// text that is not a number into 0, which is refused too.
Options parseOptions(int argc, char **argv, const char *usage) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--tiny") {
            options.tiny = true;
        } else if (argument == "--runs" && i + 1 < argc) {
            options.runs = std::atoi(argv[++i]);
            if (options.runs < 1)
                usageError(usage);
        } else {
            usageError(usage);
        }
    }
    // Applied after the loop, so --tiny forces one run whatever --runs said and wherever it stood.
    if (options.tiny) {
        options.runs = 1;
        options.width = 320;
        options.height = 240;
    }
    return options;
}

ProgramSession::ProgramSession() {
    // The offscreen platform whatever the environment names, so that figures do not depend on a
    // display being there or on how fast it is.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    framework::RuntimeInit();
    framework::RuntimeRegisterAppObject(framework::make<BundleApp>());
    auto scripted = std::make_unique<framework::ScriptedDialogs>();
    // The raw pointer is taken before ownership moves to the framework, so dialogs() can reach the
    // provider afterwards.
    dialogs_ = scripted.get();
    framework::setDialogProvider(std::move(scripted));
    kelvaro::FileTypes1::Initialize();
}

ProgramSession::~ProgramSession() {
    // The reverse of the constructor's order: file types go before the runtime they were set up
    // in.
    kelvaro::FileTypes1::Finalize();
    framework::RuntimeExit();
}

ScratchFolder::ScratchFolder() {
    // mkdtemp rewrites the XXXXXX in place, so this must be a writable array; afterwards name
    // holds the created path.
    char name[] = "/tmp/kelvaro-bench-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    path_ = name;
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind silently.
    std::filesystem::remove_all(path_, error);
}

void Runs::add(std::chrono::steady_clock::duration elapsed) {
    milliseconds_.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
}

// Sorts a copy, so the stored order is kept. Three runs 3, 1, 2 sort to 1, 2, 3 and give 2; four
// runs 4, 1, 3, 2 give (2 + 3) / 2 = 2.5. No runs give 0.
double Runs::median() const {
    if (milliseconds_.empty())
        return 0;
    std::vector<double> sorted = milliseconds_;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double Runs::min() const {
    return milliseconds_.empty() ? 0 : *std::ranges::min_element(milliseconds_);
}

double Runs::max() const {
    return milliseconds_.empty() ? 0 : *std::ranges::max_element(milliseconds_);
}

std::string Runs::summary() const {
    char text[96];
    // A line longer than the 95 characters of text is cut short by snprintf.
    std::snprintf(text, sizeof text, "%8.1f ms  (%.1f to %.1f)", median(), min(), max());
    return text;
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(file >> one >> five >> fifteen))
        return "unknown";
    return one + " " + five + " " + fifteen;
}

int runShell(const std::string &command) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    // Standard output goes to /dev/null first and standard error is then made a copy of it; in the
    // other order standard error would keep the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const char *arguments[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    const int started = posix_spawn(&pid, "/bin/sh", &actions, nullptr,
                                    const_cast<char *const *>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    // Retried when a signal interrupts the wait, so an interrupted wait is not mistaken for a
    // failure.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ChildMemory measureChild(const std::vector<std::string> &arguments) {
    ChildMemory result;
    std::vector<char *> argv;
    std::string self = "/proc/self/exe";
    // The child runs with "/proc/self/exe" as its argv[0]; argv is built before fork so that the
    // child allocates nothing.
    argv.push_back(self.data());
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    int out[2];
    // O_CLOEXEC closes both ends in the child at exec; dup2 clears it on the copy at descriptor 1,
    // so only standard output stays connected.
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    // Flushed now, so that the child does not print the parent's buffered lines again.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (dup2(out[1], 1) < 0)
            _exit(127);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    // The parent's write end must be closed, or read below would never see end of file.
    close(out[1]);
    std::string reported;
    char buffer[256];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0)
            reported.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    struct rusage usage = {};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return result;
    char *end = nullptr;
    // strtol skips leading whitespace; when the child printed no number, end stays at the start
    // and the run counts as failed.
    result.baselineKiB = std::strtol(reported.c_str(), &end, 10);
    // On Linux ru_maxrss is in KiB, like the child's reported figures.
    result.peakKiB = usage.ru_maxrss;
    result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0 && end != reported.c_str();
    // Every number after the baseline, one per line: "1200\n3400\n5600\n" gives baseline 1200 and
    // further {3400, 5600}. Nothing is read when the run did not succeed.
    for (const char *at = end; result.succeeded;) {
        char *next = nullptr;
        const long number = std::strtol(at, &next, 10);
        if (next == at)
            break;
        result.further.push_back(number);
        at = next;
    }
    return result;
}

void reportBaseline() { reportFurther(residentKiB()); }

void reportFurther(long number) {
    // One decimal per line, flushed at once: into a pipe stdout is fully buffered, so without the
    // flush the number could arrive only at exit, after the step measured.
    std::printf("%ld\n", number);
    std::fflush(stdout);
}

Responsiveness::Responsiveness() {
    setPeriod(2);
    // Created disabled; the 2 ms period counts only between start and stop.
    setEnabled(false);
}

void Responsiveness::start() {
    // Measured from start, not from construction, so the first gap is the wait before the first
    // event.
    last_ = std::chrono::steady_clock::now();
    longest_ = {};
    setEnabled(true);
}

std::chrono::steady_clock::duration Responsiveness::stop() {
    setEnabled(false);
    // One more measurement, so that the gap from the last event to now counts as well.
    Action();
    return longest_;
}

void Responsiveness::Action() {
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
}

long residentKiB() { return statusKiB("VmRSS:"); }

long peakResidentKiB() { return statusKiB("VmHWM:"); }

void resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    // Closed before the check, so that a write the kernel refuses at the flush is still reported.
    clear << "5";
    clear.close();
    if (!clear)
        throw std::runtime_error("the peak resident memory cannot be reset (/proc/self/clear_refs)");
}


}  // namespace kelvarobench
