/*
 * Runs a shell command through std::system and reports its status, its wall time and its CPU time.
 * The CPU time is the rise in the RUSAGE_CHILDREN totals across the call, so it covers only
 * children that have been waited for.
 */
#include "timed_command.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

namespace huemaro::bench {

namespace {

// The CPU seconds of every child waited for so far.
double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

} // namespace

TimedCommand runTimedCommand(const std::string& command)
{
    TimedCommand t;
    const double cpu = childCpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    t.status = std::system(command.c_str());
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    t.cpu = childCpuSeconds() - cpu;
    t.ok = t.status == 0;
    return t;
}

} // namespace huemaro::bench
