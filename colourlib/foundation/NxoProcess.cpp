#include "foundation/NxoProcess.h"

#include "foundation/NxoCommandLine.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t maxCommandLine = 2047;

// Spawns argv[0] (searched in PATH) and waits; the exit code, 128 + signal,
// or -errno when it could not be started.
int spawnAndWait(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (err != 0)
        return -err;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -errno;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 128;
}

} // namespace

NxoErr nxoOpenDocument(const char* path)
{
    if (path == nullptr || *path == '\0')
        return nxoErrBadArgument;
    const int result = spawnAndWait({"xdg-open", path});
    return result < 0 ? nxoErrnoToCode(-result) : static_cast<NxoErr>(result);
}

int nxoRunAndWait(const char* commandLine)
{
    if (commandLine == nullptr || std::strlen(commandLine) > maxCommandLine)
        return nxoErrBadArgument;
    const std::vector<std::string> arguments = nxoSplitCommandLine(commandLine);
    if (arguments.empty())
        return nxoErrStartProcess;
    const int result = spawnAndWait(arguments);
    return result < 0 ? nxoErrStartProcess : result;
}
