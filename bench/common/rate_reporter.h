// A console reporter that also keeps each run's rate, so that a benchmark
// program can print the ratios of its pairs at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class RateReporter : public benchmark::ConsoleReporter {
public:
    // counter: the name of the counter that holds a run's rate.
    explicit RateReporter(std::string counter)
        : counter_(std::move(counter))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find(counter_);
            if (rate != run.counters.end())
                rates_[run.benchmark_name()] = rate->second;
        }
    }

    // The rate of the named run, or null when it did not run.
    const double* rate(const std::string& name) const
    {
        const auto found = rates_.find(name);
        return found != rates_.end() ? &found->second : nullptr;
    }

private:
    std::string counter_;
    std::map<std::string, double> rates_;
};
