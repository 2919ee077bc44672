/*
 * Runs scripts/demo as a shell command and reads what it left behind. runDemo passes each output
 * line to the caller's onLine as it arrives, keeps the exit code and the whole output, and takes
 * the run's folder from the line in which the demo names it. programLog and programSettings read
 * fixed files below that folder through readText.
 */
#include "demo_run.h"

#include "run_command.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace e2e {

DemoRun runDemo(const std::string& environment, const std::function<void(const std::string&)>& onLine)
{
    // Without XDG_RUNTIME_DIR the demo's TMPDIR falls back to /tmp. The fixed values are
    // single-quoted for the shell, while `environment` goes in as it is, so the caller quotes its
    // own values. 2>&1 puts standard error into the same output.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The demo's bounds only end a run that hangs or crawls on, so that a
    // busy machine still finishes; ctest's bound on a test allows for them.
    const std::string command = "TMPDIR='" + std::string(runtime ? runtime : "/tmp")
                                + "' HUEMARO_BUILD_DIR='" HUEMARO_BINARY_DIR "' HUEMARO_DEMO_TIMEOUT="
                                + std::to_string(HUEMARO_DEMO_RUN_SECONDS) + " " + environment + " '"
                                + HUEMARO_SOURCE_DIR "/scripts/demo' 2>&1";
    const test_support::CommandResult result = test_support::runCommandWatching(command, onLine);
    DemoRun run;
    run.exitCode = result.exitCode;
    run.output = result.output;
    // Stays empty when the demo never printed this line, for example when it stopped first.
    run.work = firstMatch(run.output, "everything of this run is kept in (\\S+)");
    return run;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file byte for byte. A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string firstMatch(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    // The pattern must hold a group, since the result is group 1.
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

std::string programLog(const DemoRun& run)
{
    return readText(run.work + "/data/Calvora/HuemaroBellun/Logger/HuemaroBellunLogger.txt");
}

std::string programSettings(const DemoRun& run)
{
    return readText(run.work + "/config/Calvora/HuemaroBellun.conf");
}

} // namespace e2e
