// The runtime's life and its event loop: start, run until quit, yield, end; and the report of an
// exception that escaped the program.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

namespace framework {

// Makes the toolkit's application object once; later calls do nothing.
void RuntimeInit();
// Starts the framework and calls startup once it is ready. An exception it raises is reported by
// UnhandledException and ends the run (RuntimeRun then returns at once).
void RunFrameworkInitialization(const std::function<void()> &startup);
// Runs the event loop until Quit or until an exception escapes an event handler.
void RuntimeRun();
// Releases the windows and ends the toolkit; the process's exit status: 0 after Quit, 1 after an
// unhandled exception.
int RuntimeExit();
// The toolkit calls exit(1) when its display connection breaks: the X server ended, a remote
// session was lost. Any exit() after RuntimeInit and before RuntimeExit ends the run so: the
// runtime ends every command still running (RuntimeEndChildProcesses), calls cleanUp, and ends
// the process at once with status 1, destroying nothing, since the toolkit can no longer tear its
// windows down. An exception from cleanUp is ignored.
void RuntimeWhenDisplayLost(std::function<void()> cleanUp);
// Ends the event loop after the current event.
void Quit();
// Whether Quit has been asked for (File > Quit, Ctrl+Q, SIGTERM, SIGINT, SIGHUP, an unhandled
// exception).
// The run ends once the current event handler returns, so a handler that works or waits in a
// loop stops early when this turns true.
bool RuntimeQuitRequested();

// RuntimeBackgroundTask's own state and slow path; nothing else uses them.
namespace yield {
// Calls of RuntimeBackgroundTask left before the next one looks at the clock.
extern uint32_t callsBeforeClock;
// The yield proper: starts the count again, reads the clock, and lets events run when 10 ms have
// passed since they last did.
void runPendingEvents();
}  // namespace yield

// A yield: lets pending events run (child-process output, timers, repaints), at most about once
// every 10 ms so that calling it per pixel stays cheap. Inline, with a count of calls, because
// even a function call per pixel costs more than the pixel work of the loops around it.
inline void RuntimeBackgroundTask() {
    if (--yield::callsBeforeClock == 0)
        yield::runPendingEvents();
}
// A yield for a loop that waits for events to change something: lets pending events run, and
// when there are none sleeps until one arrives, at most maxMilliseconds, instead of spinning.
void RuntimeWaitForEvents(int maxMilliseconds);

// Reports an exception that no handler caught (standard error and a message box) and makes the
// event loop end; the run then ends as after Quit, with a failing exit status.
void UnhandledException(const std::exception &e);

// Runs fn as an event handler: an exception that escapes it is reported by UnhandledException.
// Every place where the toolkit calls into the program goes through here.
void invokeGuarded(const std::function<void()> &fn);

}  // namespace framework
