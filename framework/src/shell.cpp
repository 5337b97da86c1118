// Child processes: /bin/sh -c spawned in a new process group, the output pipe read as
// data arrives, the end seen through a pidfd (or, where the kernel has none, a short poll), and
// both turned into events on the main thread. A Process outlives its Shell until the command ends,
// so that it is always reaped and never signals a group that no longer belongs to it.
#include "framework/shell.h"

#include "framework/eventloop.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace framework {

class Shell::Process : public std::enable_shared_from_this<Shell::Process> {
public:
    explicit Process(Shell *owner) : owner(owner) {}
    ~Process() { closeDescriptors(); }

    bool start(const std::string &command, int32_t timeoutMilliseconds);
    void end() {
        if (running)
            kill(-pid, SIGKILL);
    }
    void finishNow();  // at shut-down: end, reap, no events

    Shell *owner;
    pid_t pid = 0;
    bool running = false;
    bool timedOut = false;
    int32_t status = -1;
    std::string unread;
    std::string transcript;

private:
    void watch(int32_t timeoutMilliseconds);
    bool readOutput();
    void onOutput();
    void checkEnded();
    void onEnded(int waitStatus);
    void raise(void (Shell::*event)());
    void closeDescriptors();

    int outFd_ = -1;
    int pidFd_ = -1;
    std::unique_ptr<QSocketNotifier> outNotifier_;
    std::unique_ptr<QSocketNotifier> endNotifier_;
    std::unique_ptr<QTimer> endPoll_;
    std::unique_ptr<QTimer> timeout_;
};

namespace {

// The toolkit objects may be inside their own signal when they are let go of, so they go later.
template <class T>
void discard(std::unique_ptr<T> &object) {
    if (!object)
        return;
    object->blockSignals(true);
    object.release()->deleteLater();
}

// Every command that has not ended yet, whether or not its Shell still exists.
std::vector<std::shared_ptr<Shell::Process>> &runningProcesses() {
    static auto *list = new std::vector<std::shared_ptr<Shell::Process>>;
    return *list;
}

int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// The shell's start-up: its own process group, no blocked signals, SIGPIPE at its default, stdin
// from /dev/null, stdout and stderr into the pipe. Spawned rather than forked, so that starting a
// command costs the same however much memory the program holds (fork copies its page tables).
struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    explicit SpawnSettings(int outFd) {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outFd, 2);
        posix_spawnattr_init(&attributes);
        sigset_t none, pipe;
        sigemptyset(&none);
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &pipe);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
};

// The program's environment with LC_ALL=C in place of any LC_ALL of its own. Shell text escapes
// every special byte with a backslash and leaves bytes from 0x80 as they are; in a double-byte
// locale (GBK, Big5, Shift-JIS) a shell that reads characters, as bash does, would take such a
// byte and the backslash after it for one character, and the escaped sign behind would act. In
// the C locale every byte is a character of its own, whatever the shell.
class ChildEnvironment {
public:
    ChildEnvironment() {
        for (char **entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "LC_ALL=", 7) != 0)
                entries_.push_back(*entry);
        entries_.push_back(const_cast<char *>("LC_ALL=C"));
        entries_.push_back(nullptr);
    }
    char *const *get() const { return entries_.data(); }

private:
    std::vector<char *> entries_;
};

}  // namespace

bool Shell::Process::start(const std::string &command, int32_t timeoutMilliseconds) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const SpawnSettings settings(fds[1]);
    const ChildEnvironment environment;
    char *const argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                          const_cast<char *>(command.c_str()), nullptr};
    const int failure = posix_spawn(&pid, "/bin/sh", &settings.actions, &settings.attributes,
                                    argv, environment.get());
    close(fds[1]);
    if (failure != 0) {
        close(fds[0]);
        return false;
    }
    outFd_ = fds[0];
    fcntl(outFd_, F_SETFL, fcntl(outFd_, F_GETFL) | O_NONBLOCK);
    running = true;
    watch(timeoutMilliseconds);
    return true;
}

void Shell::Process::watch(int32_t timeoutMilliseconds) {
    outNotifier_ = std::make_unique<QSocketNotifier>(outFd_, QSocketNotifier::Read);
    QObject::connect(outNotifier_.get(), &QSocketNotifier::activated, outNotifier_.get(),
                     [this] { onOutput(); });
    pidFd_ = openPidFd(pid);
    if (pidFd_ >= 0) {
        endNotifier_ = std::make_unique<QSocketNotifier>(pidFd_, QSocketNotifier::Read);
        QObject::connect(endNotifier_.get(), &QSocketNotifier::activated, endNotifier_.get(),
                         [this] { checkEnded(); });
    } else {
        endPoll_ = std::make_unique<QTimer>();
        QObject::connect(endPoll_.get(), &QTimer::timeout, endPoll_.get(),
                         [this] { checkEnded(); });
        endPoll_->start(20);
    }
    if (timeoutMilliseconds > 0) {
        timeout_ = std::make_unique<QTimer>();
        timeout_->setSingleShot(true);
        QObject::connect(timeout_.get(), &QTimer::timeout, timeout_.get(), [this] {
            timedOut = running;
            end();
        });
        timeout_->start(timeoutMilliseconds);
    }
}

// Reads what the pipe holds now; true if anything came.
bool Shell::Process::readOutput() {
    bool got = false;
    char buffer[65536];
    while (outFd_ >= 0) {
        const ssize_t n = read(outFd_, buffer, sizeof buffer);
        if (n > 0) {
            unread.append(buffer, static_cast<size_t>(n));
            transcript.append(buffer, static_cast<size_t>(n));
            got = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0) {  // every writer has gone
                outNotifier_->setEnabled(false);
                discard(outNotifier_);
                close(std::exchange(outFd_, -1));
            }
            break;
        }
    }
    return got;
}

void Shell::Process::onOutput() {
    auto self = shared_from_this();
    if (readOutput())
        raise(&Shell::DataAvailable);
}

void Shell::Process::checkEnded() {
    int waitStatus = 0;
    const pid_t r = waitpid(pid, &waitStatus, WNOHANG);
    if (r == pid)
        onEnded(waitStatus);
}

void Shell::Process::onEnded(int waitStatus) {
    auto self = shared_from_this();
    running = false;
    status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    const bool lastOutput = readOutput();
    closeDescriptors();
    std::erase(runningProcesses(), self);
    if (lastOutput)
        raise(&Shell::DataAvailable);
    raise(&Shell::Completed);
}

// The Shell is kept alive while its handler runs, since the handler may drop the last reference.
void Shell::Process::raise(void (Shell::*event)()) {
    if (!owner)
        return;
    Ref<Shell> keep(owner);
    invokeGuarded([&] { (owner->*event)(); });
}

void Shell::Process::closeDescriptors() {
    // A notifier must not watch a descriptor after it is closed.
    for (auto *notifier : {outNotifier_.get(), endNotifier_.get()})
        if (notifier)
            notifier->setEnabled(false);
    discard(outNotifier_);
    discard(endNotifier_);
    discard(endPoll_);
    discard(timeout_);
    if (outFd_ >= 0)
        close(std::exchange(outFd_, -1));
    if (pidFd_ >= 0)
        close(std::exchange(pidFd_, -1));
}

void Shell::Process::finishNow() {
    owner = nullptr;
    if (running) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        running = false;
    }
    closeDescriptors();
}

Shell::Shell() = default;

Shell::~Shell() {
    if (process_)
        process_->owner = nullptr;
}

void Shell::Execute(std::string_view command) {
    if (Mode != 1)
        throw ProgrammingError("a Shell runs its commands in asynchronous mode (Mode 1) only");
    if (process_) {
        process_->owner = nullptr;
        process_->end();
    }
    process_ = std::make_shared<Process>(this);
    if (process_->start(std::string(command), TimeOut)) {
        runningProcesses().push_back(process_);
        return;
    }
    // Nothing could be started: the command ends at once, as one the shell cannot run.
    process_->status = 127;
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [process = std::weak_ptr<Process>(process_), this] {
                           if (auto p = process.lock(); p && p->owner == this) {
                               Ref<Shell> keep(this);
                               invokeGuarded([this] { Completed(); });
                           }
                       });
}

int32_t Shell::PID() const { return process_ ? static_cast<int32_t>(process_->pid) : 0; }

std::string Shell::ReadAll() { return process_ ? std::exchange(process_->unread, {}) : ""; }

const std::string &Shell::Transcript() const {
    static const std::string none;
    return process_ ? process_->transcript : none;
}

int32_t Shell::ErrorCode() const { return process_ && !process_->running ? process_->status : -1; }

bool Shell::TimedOut() const { return process_ && process_->timedOut; }

bool Shell::IsRunning() const { return process_ && process_->running; }

void Shell::Close() {
    if (process_)
        process_->end();
}

void RuntimeEndChildProcesses() {
    auto processes = std::move(runningProcesses());
    runningProcesses().clear();
    for (auto &p : processes)
        p->finishNow();
}

}  // namespace framework
