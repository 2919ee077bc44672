// The guard of a process a test starts: when it goes, the process and what that
// started are gone, however the process was made and whether or not it heeds
// SIGTERM.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "huemaro_test/Eventually.h"
#include "huemaro_test/SpawnedProcess.h"

using huemaro_test::eventually;
using huemaro_test::SpawnedProcess;

namespace {

// A shell that starts a sleeping child, touches the marker once the child is
// started, and waits for it; with its trap, SIGTERM ends neither.
std::string shellScript(bool ignoresTerm)
{
    return std::string(ignoresTerm ? "trap '' TERM; " : "") + "sleep 600 & touch \"$0\"; wait";
}

std::unique_ptr<SpawnedProcess> started(bool forked, const std::string& script, const std::string& marker)
{
    if (!forked)
        return std::make_unique<SpawnedProcess>(std::vector<std::string>{"sh", "-c", script, marker});
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execlp("sh", "sh", "-c", script.c_str(), marker.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return std::make_unique<SpawnedProcess>(child);
}

// Whether a process of the group runs (one that only waits to be reaped by
// whoever took it over does not).
bool groupRuns(pid_t group)
{
    bool runs = false;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc && !runs ? readdir(proc) : nullptr) {
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        char state = 0;
        long parent = 0;
        long processGroup = 0;
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        runs = fields >> state >> parent >> processGroup && processGroup == group && state != 'Z';
    }
    if (proc)
        closedir(proc);
    return runs;
}

TEST(SpawnedProcess, EndsTheProcessAndWhatItStarted)
{
    const struct {
        const char* what;
        bool forked;
        bool ignoresTerm;
    } cases[] = {
        {"a started program", false, false},
        {"a forked child", true, false},
        {"a program that ignores SIGTERM", false, true},
    };
    const std::string marker = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/started";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(marker.c_str());
        auto process = started(c.forked, shellScript(c.ignoresTerm), marker);
        const pid_t group = process->pid();
        ASSERT_GT(group, 0);
        ASSERT_TRUE(eventually([&] { return access(marker.c_str(), F_OK) == 0; }, 60.0));
        EXPECT_FALSE(process->exitCode().has_value());
        process.reset();
        EXPECT_TRUE(eventually([&] { return !groupRuns(group); }, 60.0)) << "a process of the group outlived its guard";
    }
}

TEST(SpawnedProcess, TellsHowTheProcessEnded)
{
    SpawnedProcess exited({"sh", "-c", "exit 3"});
    ASSERT_GT(exited.pid(), 0);
    ASSERT_TRUE(eventually([&] { return exited.exitCode().has_value(); }, 60.0));
    EXPECT_EQ(exited.exitCode(), 3);

    SpawnedProcess killed({"sh", "-c", "kill -KILL $$"});
    ASSERT_TRUE(eventually([&] { return killed.exitCode().has_value(); }, 60.0));
    EXPECT_EQ(killed.exitCode(), -1);

    EXPECT_EQ(SpawnedProcess({"/nonexistent/program"}).pid(), 0);
}

} // namespace
