// A shell command the benchmarks time (the peers they measure against):
// run to its end, by the wall clock and by the CPU time it took.
#pragma once

#include <string>

namespace huemaro::bench {

struct TimedCommand {
    int status = -1; // std::system's answer
    bool ok = false; // it exited with 0
    double wall = 0.0;
    double cpu = 0.0; // user and system seconds of the command and its children
};

TimedCommand runTimedCommand(const std::string& command);

} // namespace huemaro::bench
