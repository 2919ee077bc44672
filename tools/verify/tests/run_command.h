// Runs a shell command line and keeps what it printed and how it ended.
#pragma once

#include <functional>
#include <string>

namespace test_support {

struct CommandResult {
    int exitCode = -1;  // -1 when the command did not end normally
    std::string output; // what it wrote to its standard output (and error, when redirected)
};

CommandResult runCommand(const std::string& commandLine);
// The same, calling `onLine` with each line as it comes (while the command runs).
CommandResult runCommandWatching(const std::string& commandLine, const std::function<void(const std::string&)>& onLine);

} // namespace test_support
