// The runtime's life: the toolkit application, the event loop, the throttled yield, quitting
// (also on SIGTERM, SIGINT and SIGHUP, so a session logout, Ctrl+C or a closed terminal ends the
// program as File > Quit does), the end of a run whose display is lost, and the report of
// exceptions that escaped the program.
#include "framework/eventloop.h"

#include "framework/application.h"
#include "framework/dialogs.h"
#include "framework/object.h"
#include "framework/shell.h"
#include "framework/window.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

namespace framework {

namespace {

struct Runtime {
    std::unique_ptr<QApplication> app;
    bool quitRequested = false;
    bool ending = false;  // RuntimeExit has begun
    int exitStatus = 0;
    std::function<void()> displayLostCleanUp;
    int signalSockets[2] = {-1, -1};
    QSocketNotifier *signalNotifier = nullptr;
};

Runtime &runtime() {
    static Runtime r;
    return r;
}

// The toolkit keeps argv for the life of its application object; the system's copy of the
// command's first word lives as long as the process.
int argc = 1;
char *argv[] = {program_invocation_name, nullptr};

void onTerminationSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the event loop reads the byte and quits.
    [[maybe_unused]] const ssize_t n = write(runtime().signalSockets[0], &byte, 1);
}

void watchTerminationSignals() {
    Runtime &r = runtime();
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, r.signalSockets) != 0)
        return;
    r.signalNotifier = new QSocketNotifier(r.signalSockets[1], QSocketNotifier::Read, r.app.get());
    QObject::connect(r.signalNotifier, &QSocketNotifier::activated, r.app.get(), [] {
        char byte;
        [[maybe_unused]] const ssize_t n = read(runtime().signalSockets[1], &byte, 1);
        Quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A program started with nohup keeps ignoring SIGHUP, as its user asked.
    struct sigaction hangup = {};
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
}

// The toolkit ends the process itself, with exit(1), when its display connection breaks. Exit
// handlers would then destroy the application object and windows that the toolkit has given up
// on, and the commands would run on: instead the commands end, the program cleans up after them,
// and the process ends at once. Registered after the runtime's own state is made, so it runs
// before that state would be destroyed; what is made later and holds windows is never destroyed.
void endRunWhoseDisplayIsLost() {
    Runtime &r = runtime();
    if (!r.app || r.ending)
        return;
    RuntimeEndChildProcesses();
    if (r.displayLostCleanUp) {
        try {
            r.displayLostCleanUp();
        } catch (...) {
        }
    }
    std::fflush(nullptr);
    _exit(1);
}

int64_t monotonicMilliseconds() {
    // The coarse clock costs a few nanoseconds, which is what makes a yield per pixel affordable.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Blocks from 1 MiB up (a file's bytes, an encoded print) are mapped of their own and go back to
// the system when freed. glibc would raise that threshold to the size of the largest block freed,
// up to 32 MiB, and keep later blocks of a camera's size in its heaps, where freed memory mostly
// stays: a sitting of eight prints held 8 to 10 % more than the first print.
constexpr int MappedBlocksFrom = 1 << 20;

void returnLargeFreedBlocks() { ::mallopt(M_MMAP_THRESHOLD, MappedBlocksFrom); }

}  // namespace

void RuntimeInit() {
    Runtime &r = runtime();
    if (r.app)
        return;
    returnLargeFreedBlocks();
    r.app = std::make_unique<QApplication>(argc, argv);
    watchTerminationSignals();
    std::atexit(endRunWhoseDisplayIsLost);
}

void RuntimeWhenDisplayLost(std::function<void()> cleanUp) {
    runtime().displayLostCleanUp = std::move(cleanUp);
}

void RunFrameworkInitialization(const std::function<void()> &startup) {
    RuntimeInit();
    startup();
}

void RuntimeRun() {
    if (runtime().quitRequested)
        return;
    QApplication::exec();
}

void Quit() {
    runtime().quitRequested = true;
    QCoreApplication::exit(runtime().exitStatus);
}

bool RuntimeQuitRequested() { return runtime().quitRequested; }

int RuntimeExit() {
    Runtime &r = runtime();
    r.ending = true;
    RuntimeReleaseWindowLists();
    RuntimeRegisterAppObject(nullptr);
    RuntimeEndChildProcesses();
    if (r.app) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        r.app.reset();
    }
    for (int &fd : r.signalSockets)
        if (fd >= 0)
            close(std::exchange(fd, -1));
    return r.exitStatus;
}

namespace yield {

// Even the coarse clock costs more than a per-pixel step of the work around it, so it is read on
// every 16th call only.
constexpr uint32_t CallsPerClockRead = 16;
uint32_t callsBeforeClock = CallsPerClockRead;

void runPendingEvents() {
    callsBeforeClock = CallsPerClockRead;
    static int64_t last = 0;
    const int64_t now = monotonicMilliseconds();
    if (now - last < 10)
        return;
    last = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace yield

void RuntimeWaitForEvents(int maxMilliseconds) {
    // The timer is an event of its own, so the wait ends by then at the latest.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(maxMilliseconds);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void UnhandledException(const std::exception &e) {
    const auto *runtimeError = dynamic_cast<const RuntimeException *>(&e);
    const std::string className = runtimeError ? runtimeError->className() : "exception";
    const std::string report = "An exception of class " + className +
                               " was not handled: " + e.what() +
                               ". The application must shut down.";
    std::fprintf(stderr, "%s: %s\n", ApplicationName().c_str(), report.c_str());
    runtime().exitStatus = 1;
    dialogProvider().showMessage(report);
    Quit();
}

void invokeGuarded(const std::function<void()> &fn) {
    try {
        fn();
    } catch (const std::exception &e) {
        UnhandledException(e);
    } catch (...) {
        UnhandledException(RuntimeException("an unknown exception"));
    }
}

}  // namespace framework
