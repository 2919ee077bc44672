/*
 * Runs a command line through popen, keeping everything it writes to standard output and passing
 * each complete line to a callback as soon as that line arrives.
 */
#include "run_command.h"

#include <cstdio>
#include <sys/wait.h>

namespace test_support {

CommandResult runCommand(const std::string& commandLine)
{
    return runCommandWatching(commandLine, [](const std::string&) {});
}

CommandResult runCommandWatching(const std::string& commandLine, const std::function<void(const std::string&)>& onLine)
{
    CommandResult result;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::string line;
    // fgets may return only part of a long line, so the pieces build up until one ends in a
    // newline. A final line without a newline is kept in output but never passed to onLine.
    while (fgets(buffer, sizeof buffer, pipe)) {
        result.output += buffer;
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            onLine(line);
            line.clear();
        }
    }
    const int status = pclose(pipe);
    // A command ended by a signal gives -1, and a failed popen leaves -1 with empty output.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace test_support
