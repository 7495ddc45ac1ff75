#include "TemporaryFileCleanup.h"

#ifdef _WIN32

namespace pirokel {

void InstallTemporaryFileCleanup() {}
CleanupSignalsHeld::CleanupSignalsHeld() : m_previous{} {}
CleanupSignalsHeld::~CleanupSignalsHeld() = default;
void ClaimTemporaryRecord() {}
bool RecordTemporaryName(const std::filesystem::path&) { return true; }
void MarkTemporaryPresent() {}
void ReleaseTemporaryRecord() {}

}  // namespace pirokel

#else

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace pirokel {
namespace {

// The temporary file being written, for the handler below. This is the one
// process-wide record besides the workspace: a signal handler can be handed
// nothing, and may only use what was prepared before it runs, so the path is
// kept as bytes in fixed storage, with the thread writing the file, and marked
// present once the file exists.
struct TemporaryRecord {
    std::atomic<bool> taken{false};  // by a writer, for the check that there is one at a time
    pthread_t writer{};
    std::atomic<bool> writing{false};  // writer is set: a signal is the writer's to take
    std::array<char, PATH_MAX> path{};
    std::atomic<bool> present{false};
};
static_assert(std::atomic<bool>::is_always_lock_free);
TemporaryRecord currentTemporary;

// Every signal whose default action ends the process and that comes from
// outside (a user, a timer, a limit), rather than from a fault of the code at
// hand. SIGPIPE and SIGXFSZ are in it for a process that leaves them at their
// default: the program ignores both, so that a write fails instead.
constexpr int fixedCleanupSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

sigset_t CleanupSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : fixedCleanupSignals)
        sigaddset(&signals, signal);
    // The real-time signals end the process too; the C library keeps the
    // first few for itself, below SIGRTMIN.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&signals, signal);
    return signals;
}

// Removes the temporary file, then ends the process by the signal's default
// action. Only the writer's thread decides, between its steps: on any other
// thread, which the system may pick while the writer holds the signals back,
// the removal would race with the rename, and an end would race with the
// naming of an unnamed file, so the signal is handed to the writer. Sent to
// the whole process, the signal ends it: at once, or, for one that dumps
// core, once a thread takes it, which the handler waits for. Process 1 of a
// PID namespace (a container's first process) ignores a signal with the
// default action, even its own, and ends by exit instead, with the status a
// shell would give.
void RemoveTemporaryAndEnd(int signal)
{
    if (currentTemporary.writing.load()) {
        if (!pthread_equal(pthread_self(), currentTemporary.writer)) {
            pthread_kill(currentTemporary.writer, signal);
            return;
        }
        if (currentTemporary.present.load())
            ::unlink(currentTemporary.path.data());
    }
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    ::sigaction(signal, &defaultAction, nullptr);
    ::kill(::getpid(), signal);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal);
    pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
    for (int wait = 0; wait < 10 && ::getpid() != 1; ++wait) {
        const timespec tenth{0, 100'000'000};
        ::nanosleep(&tenth, nullptr);
    }
    ::_exit(128 + signal);
}

}  // namespace

void InstallTemporaryFileCleanup()
{
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    action.sa_mask = CleanupSignals();
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (sigismember(&action.sa_mask, signal) == 1 && ::sigaction(signal, nullptr, &current) == 0 &&
            (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL)
            ::sigaction(signal, &action, nullptr);
    }
}

CleanupSignalsHeld::CleanupSignalsHeld()
{
    static_assert(sizeof(sigset_t) <= sizeof m_previous && alignof(sigset_t) <= 8);
    const sigset_t held = CleanupSignals();
    pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(m_previous));
}

CleanupSignalsHeld::~CleanupSignalsHeld()
{
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(m_previous), nullptr);
}

void ClaimTemporaryRecord()
{
    // The record has room for one file: two threads writing at once would
    // each leave the other's file to a signal.
    bool expected = false;
    if (!currentTemporary.taken.compare_exchange_strong(expected, true)) {
        std::fputs("pirokel: two files were written at once through the one temporary record\n", stderr);
        std::abort();
    }
    currentTemporary.writer = pthread_self();
    currentTemporary.writing.store(true);
}

bool RecordTemporaryName(const std::filesystem::path& path)
{
    const std::string& text = path.native();
    if (text.size() >= currentTemporary.path.size())
        return false;
    std::memcpy(currentTemporary.path.data(), text.c_str(), text.size() + 1);
    return true;
}

void MarkTemporaryPresent() { currentTemporary.present.store(true); }

void ReleaseTemporaryRecord()
{
    currentTemporary.present.store(false);
    currentTemporary.writing.store(false);
    currentTemporary.taken.store(false);
}

}  // namespace pirokel

#endif
