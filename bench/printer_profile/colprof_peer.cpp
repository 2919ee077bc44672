/*
 * Writes the chart and readings as a .ti3 under folder/base and runs colprof on it, verbose, at
 * medium quality, with base as the profile description. It returns the wall time and the .icc
 * path. The run counts as done only when the command succeeds and that .icc exists.
 */
#include "colprof_peer.h"

#include "timed_command.h"

#include <cstdio>
#include <filesystem>

namespace huemaro::bench {

ColprofRun runColprof(const std::string& folder, const std::string& base, const huemaro::sim::Printer& printer,
                      const Chart& chart, const std::vector<Lab3>& readings)
{
    ColprofRun run;
    const std::string stem = folder + "/" + base;
    writeArgyllTi3(stem + ".ti3", printer, chart, readings);
    const std::string command = "colprof -v -qm -D '" + base + "' '" + stem + "' > '" + stem + ".log' 2>&1";
    const TimedCommand timed = runTimedCommand(command);
    run.seconds = timed.wall;
    run.profile = stem + ".icc";
    run.ran = timed.ok && std::filesystem::exists(run.profile);
    if (!run.ran)
        std::fprintf(stderr, "colprof failed (%d), see %s.log\n", timed.status, stem.c_str());
    return run;
}

} // namespace huemaro::bench
