// A child process that the test traces (ptrace) from one system call to the
// next: it can be held right after the call that did what the test waits for,
// however fast either side runs. Unreaped until the test lets it go, it keeps
// its pid, so that a signal cannot reach another process; it ends with this
// object at the latest. Where the machine refuses the trace, refused() says
// why and the child has ended.
#pragma once

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace huemaro_test {

class TracedChild {
public:
    // Forks a child that runs `body` once it is traced (it may exec), then
    // ends with 0. The body runs in a copy of a process that may have had
    // other threads: whatever it needs is best made before.
    explicit TracedChild(const std::function<void()>& body)
    {
        constexpr int kCannotTrace = 77;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit(kCannotTrace);
            ::raise(SIGSTOP);
            body();
            ::_exit(0);
        }
        if (pid_ < 0) {
            refusal_ = "no child process";
            return;
        }
        if (!waitForChild() || ended()) {
            refusal_ = "this process may not trace its child";
            return;
        }
        // An exec is a stop of the trace's own, not a signal to pass on.
        if (::ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL)
            != 0)
            refusal_ = std::string("the child's trace takes no options: ") + std::strerror(errno);
    }

    ~TracedChild()
    {
        if (!ended()) {
            ::kill(pid_, SIGKILL);
            waitForChild();
        }
    }

    TracedChild(const TracedChild&) = delete;
    TracedChild& operator=(const TracedChild&) = delete;

    // Why it cannot be traced here; empty when it can.
    const std::string& refused() const { return refusal_; }
    pid_t pid() const { return pid_; }

    // Runs it until `reached` holds at one of its system-call stops (the
    // entry or the end of a call), and holds it there; false when it ended
    // first.
    bool runUntil(const std::function<bool()>& reached)
    {
        int passOn = 0;
        while (!ended() && ::ptrace(PTRACE_SYSCALL, pid_, nullptr, passOn) == 0 && waitForChild()
               && WIFSTOPPED(status_)) {
            passOn = 0;
            if (WSTOPSIG(status_) == (SIGTRAP | 0x80)) {
                if (reached())
                    return true;
            } else if (status_ >> 16 == 0) {
                // A signal for it, not a stop of the trace's own.
                passOn = WSTOPSIG(status_);
            }
        }
        return false;
    }

    // Kills it where it is held; true once it has ended so.
    bool kill()
    {
        return !ended() && ::kill(pid_, SIGKILL) == 0 && waitForChild() && WIFSIGNALED(status_)
               && WTERMSIG(status_) == SIGKILL;
    }

    // Lets it go, untraced, to its end: its exit code, -1 when a signal ended it.
    int finish()
    {
        if (!ended() && (::ptrace(PTRACE_DETACH, pid_, nullptr, 0) != 0 || !waitForChild()))
            return -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    bool ended() const { return pid_ <= 0 || reaped_; }

    // Its next stop or its end, in status_.
    bool waitForChild()
    {
        pid_t waited;
        while ((waited = ::waitpid(pid_, &status_, 0)) < 0 && errno == EINTR) {
        }
        reaped_ = waited == pid_ && (WIFEXITED(status_) || WIFSIGNALED(status_));
        return waited == pid_;
    }

    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    std::string refusal_;
};

} // namespace huemaro_test
