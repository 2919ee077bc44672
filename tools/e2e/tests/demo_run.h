// Runs scripts/demo against this build tree, below the test's own temporary
// folder and under its X server, and reads what the run left behind.
#pragma once

#include <functional>
#include <string>

namespace e2e {

struct DemoRun {
    int exitCode = -1;
    std::string output; // the demo's standard output and error
    std::string work;   // the folder it kept: the run's XDG folders
};

// `environment`: extra VAR=value words for the demo, e.g. HUEMARO_SIMULATION=...
// `onLine` sees each line of the demo's output as it comes.
DemoRun runDemo(
    const std::string& environment, const std::function<void(const std::string&)>& onLine = [](const std::string&) {});

std::string readText(const std::string& path);
// The first group of `pattern` in `text`, empty when it does not match.
std::string firstMatch(const std::string& text, const std::string& pattern);

std::string programLog(const DemoRun& run);
std::string programSettings(const DemoRun& run);

} // namespace e2e
