#include "colprof_peer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace huemaro::bench {

ColprofRun runColprof(const std::string& folder, const std::string& base, const huemaro::sim::Printer& printer,
                      const Chart& chart, const std::vector<Lab3>& readings)
{
    ColprofRun run;
    const std::string stem = folder + "/" + base;
    writeArgyllTi3(stem + ".ti3", printer, chart, readings);
    const std::string command = "colprof -v -qm -D '" + base + "' '" + stem + "' > '" + stem + ".log' 2>&1";
    const auto started = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.profile = stem + ".icc";
    run.ran = rc == 0 && std::filesystem::exists(run.profile);
    if (!run.ran)
        std::fprintf(stderr, "colprof failed (%d), see %s.log\n", rc, stem.c_str());
    return run;
}

} // namespace huemaro::bench
