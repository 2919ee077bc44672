// ArgyllCMS's colprof, the peer the printer profile is measured against
// (Debian's argyll, installed by hand for the benchmark only): fed the same
// readings as a .ti3, run with its usual quality options.
#pragma once

#include "print_road.h"

#include <string>

namespace huemaro::bench {

struct ColprofRun {
    bool ran = false;
    double seconds = 0;
    std::string profile; // the written profile's path
};

// Writes folder/<base>.ti3 from the chart and readings and runs
// colprof -qm (medium quality, the default ramp black generation, the ink
// limit from the .ti3); its output goes to folder/<base>.log.
ColprofRun runColprof(const std::string& folder, const std::string& base, const huemaro::sim::Printer& printer,
                      const Chart& chart, const std::vector<Lab3>& readings);

} // namespace huemaro::bench
