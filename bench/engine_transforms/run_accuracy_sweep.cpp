// How far the colour engine's runs of pixels stray from its single pixels,
// over every ordered pair of the ICC profiles Debian installs
// (icc-profiles-free, colord-data, libgs-common), intents 0 to 3, random
// 8- and 16-bit colours: CIEDE2000 of the two results read as Lab through
// the destination profile, by input and output space, with the pairs that
// miss 0.5 at worst or 0.02 on average. Single-threaded; a few minutes.
// Usage: bench_engine_run_accuracy [colours per pair, default 2000]
#include "profiles/tests/installed_profiles_testutil.h"
#include "profiles/tests/run_accuracy_testutil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Totals for one input to output space pair: chains measured, how many took a fast run, a sampled
// grid or missed a threshold, and the pooled errors at each width.
struct Row {
    int chains = 0;
    int grids = 0;
    int sampled = 0;
    int missing = 0;
    DeltaStats eight;
    DeltaStats sixteen;
};

// Worst takes the maximum while sum and count add, so the merged mean is the mean over all colours
// and not a mean of per-chain means.
void merge(DeltaStats* into, const DeltaStats& from)
{
    into->worst = std::max(into->worst, from.worst);
    into->sum += from.sum;
    into->count += from.count;
}

// A chain misses at a worst CIEDE2000 above 0.5 or a mean above 0.02.
bool misses(const DeltaStats& d)
{
    return d.worst > 0.5 || d.mean() > 0.02;
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric argument reads as 0 and is raised to 1 colour.
    const int colours = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    std::vector<std::string> folders = freeProfileFolders();
    folders.push_back("/usr/share/color/icc/ghostscript");
    const std::vector<std::string> profiles = installedProfiles(folders);
    std::map<std::string, Row> rows;
    Row all;
    int unbuilt = 0;
    int unmeasured = 0;
    std::vector<std::string> misses8;
    // Every ordered pair, a profile with itself included, at four intents: n profiles give 4n²
    // chains.
    for (const std::string& source : profiles) {
        for (const std::string& destination : profiles) {
            for (int intent = 0; intent <= 3; ++intent) {
                const RunAccuracy r = measureRunAccuracy(source, destination, intent, colours);
                // Chains the engine refuses and chains LittleCMS cannot read are counted apart and
                // enter no row.
                if (!r.built) {
                    ++unbuilt;
                    continue;
                }
                if (!r.measurable) {
                    ++unmeasured;
                    continue;
                }
                // Each chain is added to its space row and to the overall row, so the overall
                // counts equal the sums of the rows.
                for (Row* row : {&rows[r.inputSpace + " -> " + r.outputSpace], &all}) {
                    ++row->chains;
                    row->grids += r.gridUsed ? 1 : 0;
                    row->sampled += r.sampledGrid ? 1 : 0;
                    // A chain counts once as missing even when both widths miss.
                    const bool miss = misses(r.eightBit) || misses(r.sixteenBit);
                    row->missing += miss ? 1 : 0;
                    merge(&row->eight, r.eightBit);
                    merge(&row->sixteen, r.sixteenBit);
                }
                if (misses(r.eightBit) || misses(r.sixteenBit)) {
                    char line[512];
                    // Lines longer than the buffer are cut short by snprintf, not overflowed.
                    std::snprintf(line, sizeof line, "  %s -> %s intent %d: 8-bit %.3f / %.4f, 16-bit %.3f / %.4f%s",
                                  std::filesystem::path(source).filename().c_str(),
                                  std::filesystem::path(destination).filename().c_str(), intent, r.eightBit.worst,
                                  r.eightBit.mean(), r.sixteenBit.worst, r.sixteenBit.mean(),
                                  r.sampledGrid ? " (sampled grid)" : (r.gridUsed ? " (fast run)" : ""));
                    misses8.emplace_back(line);
                }
            }
        }
        // Progress goes to stderr so that stdout holds only the tables.
        std::fprintf(stderr, "%s done\n", source.c_str());
    }
    std::printf("%zu profiles, %d colours per chain; %d chains the engine refuses, %d it builds whose colours "
                "LittleCMS cannot read\n\n",
                profiles.size(), colours, unbuilt, unmeasured);
    std::printf(
        "| spaces | chains | fast runs | sampled grids | 8-bit worst | 8-bit mean | 16-bit worst | 16-bit mean | "
        "missing 0.5 / 0.02 |\n|---|---|---|---|---|---|---|---|---|\n");
    auto print = [](const std::string& name, const Row& row) {
        std::printf("| %s | %d | %d | %d | %.3f | %.4f | %.3f | %.4f | %d |\n", name.c_str(), row.chains, row.grids,
                    row.sampled, row.eight.worst, row.eight.mean(), row.sixteen.worst, row.sixteen.mean(), row.missing);
    };
    // The map orders rows by space pair name; the overall row comes last.
    for (const auto& [name, row] : rows)
        print(name, row);
    print("all", all);
    std::printf("\nChains that miss CIEDE2000 0.5 at worst or 0.02 on average (worst / mean):\n");
    // Lists every chain that missed at either width, in the order the sweep met them.
    for (const std::string& line : misses8)
        std::printf("%s\n", line.c_str());
    return 0;
}
