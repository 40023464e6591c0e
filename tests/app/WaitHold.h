#pragma once

// Test support: holds a process, traced, as it enters its wait for a child (the wait4 call that
// waitpid makes), so that what the test does next (a signal, a child's end) has all happened
// before that wait runs; then lets the wait run and holds the process again as it returns, so
// that the test can tell what the wait took before the process goes on. Linux only. Where the
// system allows no tracing, held() is false and why() says so. The process goes on untraced
// when the hold ends, and when the test ends, however it ends.

#include <QString>

#include <cerrno>
#include <cstring>
#include <csignal>

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>

class WaitHold
{
public:
    explicit WaitHold(pid_t pid)
        : pid(pid)
    {
        if (::ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD)) != 0) {
            failure = QStringLiteral("tracing is not allowed here: %1").arg(qt_error_string(errno));
            return;
        }
        traced = true;
        if (::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0 || !stopped()) {
            failure = QStringLiteral("the process could not be stopped");
            return;
        }
        // Each stop in turn until the entry of a wait; a signal that comes meanwhile goes on to it.
        int signal = 0;
        for (int stops = 0; stops < 10000; ++stops) {
            if (!next_stop(&signal))
                return;
            if (in_syscall(PTRACE_SYSCALL_INFO_ENTRY) && info.entry.nr == SYS_wait4) {
                at_wait = true;
                return;
            }
        }
        failure = QStringLiteral("the process entered no wait");
    }
    ~WaitHold() { release(); }
    WaitHold(const WaitHold&) = delete;
    WaitHold& operator=(const WaitHold&) = delete;

    bool held() const { return at_wait; }
    QString why() const { return failure; }

    // Lets the held wait run and holds the process again as it returns: what the wait returned
    // (the pid of the child whose end it took), or -1.
    qint64 finish_wait()
    {
        if (!at_wait)
            return -1;
        at_wait = false;
        int signal = 0;
        if (!next_stop(&signal) || !in_syscall(PTRACE_SYSCALL_INFO_EXIT)) {
            failure = QStringLiteral("the wait did not return");
            return -1;
        }
        return info.exit.is_error ? -1 : info.exit.rval;
    }

    // The process goes on untraced; a signal waiting for it comes to it as it goes on.
    void release()
    {
        if (traced)
            ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        traced = false;
        at_wait = false;
    }

private:
    // Waits for the process's next stop (ptrace stops only: its end is left to whoever started it).
    bool stopped()
    {
        int status = 0;
        if (::waitpid(pid, &status, __WALL) != pid || !WIFSTOPPED(status)) {
            failure = QStringLiteral("the process ended while traced");
            traced = false;
            return false;
        }
        last_status = status;
        return true;
    }

    // Runs the process to its next stop; `signal` carries a signal it stopped for on to it.
    bool next_stop(int* signal)
    {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(*signal))) != 0 ||
            !stopped())
            return false;
        const int stop = WSTOPSIG(last_status);
        const bool event = (last_status >> 16) != 0;
        *signal = (stop == (SIGTRAP | 0x80) || event) ? 0 : stop;
        return true;
    }

    bool in_syscall(int op)
    {
        if (WSTOPSIG(last_status) != (SIGTRAP | 0x80))
            return false;
        std::memset(&info, 0, sizeof info);
        return ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) > 0 && info.op == op;
    }

    pid_t pid;
    bool traced = false;
    bool at_wait = false;
    int last_status = 0;
    __ptrace_syscall_info info{};
    QString failure;
};
