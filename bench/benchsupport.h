// What the program's benchmarks share: the program started in-process as its tests start it, a
// scratch folder, run times and their medians, child processes (for peers and for peak memory)
// and files written durably. Timings are wall-clock milliseconds from std::chrono::steady_clock.
#pragma once

#include "floorio.h"

#include "framework/dialogs.h"
#include "framework/timer.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace kelvarobench {

// The command line every program benchmark takes: --tiny selects 320 x 240 pictures and one run
// (what CTest runs, so that the benchmark keeps working), --runs N the number of timed runs.
struct Options {
    bool tiny = false;
    int runs = 5;
    int width = 2592;
    int height = 1944;
};
// An argument it does not know ends the process with the usage line on standard error.
Options parseOptions(int argc, char **argv, const char *usage);

// The program as its tests have it: the offscreen platform, an application object that lives in
// the built bundle (so the window finds its sample pictures), scripted dialogs instead of modal
// boxes, and the program's file types. One per process; windows must be closed before it goes.
class ProgramSession {
public:
    ProgramSession();
    ProgramSession(const ProgramSession &) = delete;
    ProgramSession &operator=(const ProgramSession &) = delete;
    ~ProgramSession();

    // The messages the program has shown so far; a run that shows one has not done its work.
    framework::ScriptedDialogs &dialogs() { return *dialogs_; }

private:
    framework::ScriptedDialogs *dialogs_;
};

// A timer of 2 ms that keeps the longest time between its events while the program works: how
// long a click, a tick or Quit could wait for an answer.
class Responsiveness : public framework::Timer {
public:
    Responsiveness();
    void start();
    // The longest wait since start, up to now.
    std::chrono::steady_clock::duration stop();
    void Action() override;

private:
    std::chrono::steady_clock::time_point last_;
    std::chrono::steady_clock::duration longest_{};
};

// A fresh folder under /tmp, removed with all it holds at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    ~ScratchFolder();

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The times of the runs of one contender, in milliseconds.
class Runs {
public:
    void add(std::chrono::steady_clock::duration elapsed);
    double median() const;
    double min() const;
    double max() const;
    // "812.3 ms (812.3 to 850.2)": median, then the range of all runs.
    std::string summary() const;

private:
    std::vector<double> milliseconds_;
};

// The system's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them; the figures
// of a shared machine are only worth reading together with these.
std::string loadAverage();

// Runs a command line with /bin/sh -c, its output thrown away; the exit status, or -1 when it
// could not be started or ended by a signal.
int runShell(const std::string &command);

// What a child process of this benchmark used: its peak resident memory (wait4's ru_maxrss) and
// the resident memory it reported on standard output before the step measured, both in KiB, and
// any further numbers it reported after that one.
struct ChildMemory {
    bool succeeded = false;  // started, exited with 0 and reported its baseline
    long peakKiB = 0;
    long baselineKiB = 0;
    std::vector<long> further;
    double stepMiB() const { return (peakKiB - baselineKiB) / 1024.0; }
};
// Runs this executable again with the arguments. fork and exec rather than posix_spawn: a child
// that borrows the parent's memory until exec (vfork) inherits the parent's peak as its own.
ChildMemory measureChild(const std::vector<std::string> &arguments);
// In such a child: writes the resident memory now to standard output, as measureChild expects.
void reportBaseline();
// In such a child, after reportBaseline: writes a further number for the parent.
void reportFurther(long number);
// The resident memory of this process now, in KiB (VmRSS of /proc/self/status).
long residentKiB();
// The peak resident memory of this process, in KiB (VmHWM of /proc/self/status): since it started
// or since the last resetPeakResident, which sets it to the resident memory of that moment.
long peakResidentKiB();
void resetPeakResident();


}  // namespace kelvarobench
