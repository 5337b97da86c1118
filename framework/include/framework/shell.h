// Shell: runs one command line through /bin/sh as a child process in a process group of its own.
// In asynchronous mode (Mode 1) Execute returns at once; output and the command's end come later
// as DataAvailable and Completed, on the main thread, also inside RuntimeBackgroundTask.
//
// The command line is handed to the shell as bytes, unchanged, and the command runs in the C
// locale (LC_ALL=C, the rest of the environment as the program's): there every byte is a
// character of its own, so no shell reads a byte from 0x80 and the backslash after it as one.
// Standard output and standard error arrive together, none of it lost: the framework reads the
// pipe as data comes, so a child never blocks on it. A Shell whose last reference goes while its
// command runs lets the command run to its end and raises no more events. When the runtime ends,
// every command still running is ended with its whole process group.
#pragma once

#include "framework/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace framework {

class Shell : public Object {
public:
    Shell();
    ~Shell() override;

    // 1: asynchronous, the one mode offered; set it before Execute, which raises ProgrammingError
    // for any other (a synchronous run would stop the window from answering).
    int32_t Mode = 0;
    // Milliseconds after which a running command is ended with its process group and completes
    // like any other; 0 or less: no limit.
    int32_t TimeOut = 0;

    // Starts the command line (ending any command this Shell still runs).
    virtual void Execute(std::string_view command);
    // The process number of the started command (its shell); 0 before Execute.
    int32_t PID() const;
    // The output that has arrived since the last ReadAll.
    std::string ReadAll();
    // All output of the current command so far, read or not.
    const std::string &Transcript() const;
    // The exit status once the command has ended: its code, 128 + the signal's number when a
    // signal ended it; -1 while it runs or before Execute.
    int32_t ErrorCode() const;
    // Whether the command was ended because it ran past TimeOut.
    bool TimedOut() const;
    bool IsRunning() const;
    // Ends a running command with its process group; it then completes.
    void Close();

protected:
    // Events; a subclass handles them by overriding.
    virtual void DataAvailable() {}
    virtual void Completed() {}

public:
    // The framework's record of one started command.
    class Process;

private:
    std::shared_ptr<Process> process_;
};

// Ends every command still running with its process group (at shut-down).
void RuntimeEndChildProcesses();

}  // namespace framework
