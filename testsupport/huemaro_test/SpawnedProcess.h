// A process a test starts, together with whatever it starts in turn: all of
// it ends when this object goes, whatever the test's verdict (an ASSERT that
// returns early included). A process left running would outlive the test and
// hold its output open, so that the test's runner waits for it until its
// time-out.
//
// The process leads a process group of its own and the whole group is ended:
// SIGTERM, a bounded wait for the leader, then SIGKILL for whatever remains.
// The leader stays unreaped until then, so that its group's id cannot pass to
// another process meanwhile.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "huemaro_test/Eventually.h"

extern char** environ;

namespace huemaro_test {

class SpawnedProcess {
public:
    // Starts arguments[0] (looked up on PATH) with the test's environment;
    // pid() is 0 when it cannot be started.
    explicit SpawnedProcess(std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&pid_, argv[0], nullptr, &attributes, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawnattr_destroy(&attributes);
    }

    // Takes over a child this process forked that makes itself the leader of a
    // process group of its own (setpgid(0, 0)) first thing. This side sets the
    // group too, so that it does not matter which of the two runs first.
    explicit SpawnedProcess(pid_t child)
        : pid_(child > 0 ? child : 0)
    {
        if (pid_ > 0)
            setpgid(pid_, pid_);
    }

    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    ~SpawnedProcess()
    {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGTERM);
        eventually([this] { return exitCode().has_value(); }, kGraceSeconds);
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    pid_t pid() const { return pid_; }

    // Nothing while the process runs; once it has ended, its exit code, or -1
    // when a signal ended it.
    std::optional<int> exitCode() const
    {
        siginfo_t info{};
        if (pid_ <= 0 || waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0
            || info.si_pid != pid_)
            return std::nullopt;
        return info.si_code == CLD_EXITED ? info.si_status : -1;
    }

private:
    // Time to end on SIGTERM, generous for a loaded machine; only a process
    // that ignores it waits this long.
    static constexpr double kGraceSeconds = 10;

    pid_t pid_ = 0;
};

} // namespace huemaro_test
