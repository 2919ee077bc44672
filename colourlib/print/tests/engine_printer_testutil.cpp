/*
 * Scores the conversion engine against the printer simulation. scoreEngine prints the chart twice
 * with the same seed and overwrites one copy's readings with noise-free values. It then builds
 * three engines: forward from the noisy readings, forward from the clean readings, and inverse
 * from the noisy sets with source and destination swapped. For each held-out patch it records the
 * forward errors, the noise of a fresh print, and the error after invert. invert starts from the
 * inverse engine's answer and refines it on the forward engine through polish and missBy. Charts
 * are drawn from grids and seeded random values under printerInkLimit, and meanOf, maxOf and
 * quantileOf summarise the scores.
 */
#include "engine_printer_testutil.h"

#include "printed_chart_testutil.h"
#include "synthetic_printer_testutil.h"

#include "colour/NxoColourDifference.h"
#include "print/NxoConversionEngine.h"
#include "print/NxoNeighbourSearch.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

using huemaro::sim::Printer;
using huemaro::sim::PrinterInput;

namespace {

struct EngineDeleter {
    // Releases through the library's free function, so an engine is freed on every early return.
    void operator()(NxoConversionEngine* e) const { nxoEngineFree(e); }
};
using Engine = std::unique_ptr<NxoConversionEngine, EngineDeleter>;

// Returns null on a failed create or attach, and the unique_ptr frees an engine whose attach
// failed; invert later reads inverse->source, so the engine keeps the chart pointers and the
// charts must outlive it.
Engine engineFor(TestChartDataInterface* source, TestChartDataInterface* destination)
{
    NxoConversionEngine* e = nullptr;
    if (nxoEngineCreate(&e) != nxoNoErr)
        return nullptr;
    Engine engine(e);
    if (nxoEngineAttach(e, source, destination, nullptr) != nxoNoErr)
        return nullptr;
    return engine;
}

double total(const std::vector<double>& device)
{
    return std::accumulate(device.begin(), device.end(), 0.0);
}

bool inkPrinter(const Printer& printer)
{
    // Only printers whose input is inks have their total counted against a limit.
    return printer.model().input == PrinterInput::Inks;
}

// Copies v into a zeroed record; v must not be longer than r.v.
NxoColorValues record(const std::vector<double>& v)
{
    NxoColorValues r{};
    std::copy(v.begin(), v.end(), r.v);
    return r;
}

// Coordinate searches on the forward engine in narrowing windows around
// current. With black held, it stays where it is; no channel may rise past
// its share of the ink left under the limit, so the total never passes the
// limit the chart kept.
NxoErr polish(const Printer& printer, NxoConversionEngine* forward, const NxoColorValues& target, bool holdBlack,
              NxoColorValues* current)
{
    const int n = printer.channelCount();
    const double top = printer.channelMaximum();
    const double limit = printerInkLimit(printer);
    // Three passes with windows of 15%, 5% and 2% of the channel maximum, each starting from the
    // previous pass's best.
    for (double window : {0.15, 0.05, 0.02}) {
        // With black held, only the three other channels share the headroom.
        const int free = holdBlack && n == 4 ? 3 : n;
        // For example, with a limit of 300, a current total of 240 and four free channels, each
        // channel may rise by 15.
        const double share = std::max(0.0, limit - std::accumulate(current->v, current->v + n, 0.0)) / free;
        // The fixed size of 10 requires channelCount to be at most 10.
        double lower[10], upper[10];
        for (int c = 0; c < n; ++c) {
            lower[c] = std::max(0.0, current->v[c] - window * top);
            // The upper bound is the least of the channel maximum, the window step and the
            // headroom share, so the rises together stay within the headroom.
            upper[c] = std::min({top, current->v[c] + window * top, current->v[c] + share});
        }
        if (holdBlack && n == 4)
            lower[3] = upper[3] = current->v[3];
        NxoColorValues best{};
        // A nonzero code stops the remaining passes and leaves current at the last completed pass.
        if (NxoErr err = nxoEngineRefineInput(forward, current, &target, lower, upper, &best, nullptr))
            return err;
        *current = best;
    }
    return nxoNoErr;
}

// How far (squared) the forward engine puts device values from the target.
NxoErr missBy(NxoConversionEngine* forward, const NxoColorValues& device, const NxoColorValues& target, double* squared)
{
    NxoColorValues lab{};
    const NxoErr err = nxoEngineConvert(forward, &device, &lab, nullptr, nullptr);
    *squared = nxoDistanceSquared3(lab.v, target.v);
    return err;
}

// Lab -> device: the inverse engine's mix, polished on the forward engine
// with black where the mix put it. Where that does not reach the target
// (the forward engine still lands more than 0.3 away: a light colour under
// too much black, a dark one the limit keeps from more), black is searched
// too; and where even that falls short, the search starts again from the
// chart patch nearest the target, and the nearer of the two is kept.
NxoErr invert(const Printer& printer, NxoConversionEngine* forward, NxoConversionEngine* inverse,
              const NxoColorValues& target, std::vector<double>* device)
{
    // Kept squared because missBy returns squared distances, so no square root is needed.
    constexpr double reached = 0.3 * 0.3;
    const int n = printer.channelCount();
    NxoColorValues current{};
    double miss = 0.0;
    // The inverse engine gives the starting mix, and the first polish keeps its black.
    NxoErr err = nxoEngineConvert(inverse, &target, &current, nullptr, nullptr);
    if (err == nxoNoErr)
        err = polish(printer, forward, target, true, &current);
    // Only four-channel printers get the second polish with black free, and only when the first
    // result misses by more than 0.3.
    if (err == nxoNoErr && n == 4 && (err = missBy(forward, current, target, &miss)) == nxoNoErr && miss > reached
        && (err = polish(printer, forward, target, false, &current)) == nxoNoErr)
        err = missBy(forward, current, target, &miss);
    // Restarts only when the result is still more than 0.3 off.
    if (err == nxoNoErr && n == 4 && miss > reached) {
        int count = 0;
        std::int32_t nearest[nxoMaxNeighbours];
        NxoColorValues restart{};
        double restartMiss = 0.0;
        // Searches the inverse engine's source, the measured Lab set; nearest[0] is taken as the
        // patch to restart from, and its device values come from the destination set.
        err = nxoCurrentNeighbourSearch()(inverse->source, &target, &count, nearest);
        if (err == nxoNoErr && count > 0)
            err = inverse->destination->getValues(static_cast<std::int16_t>(nearest[0]), restart.v);
        // The restart is polished with black free and kept only when strictly nearer, so a tie
        // keeps the first result.
        if (err == nxoNoErr && count > 0 && (err = polish(printer, forward, target, false, &restart)) == nxoNoErr
            && (err = missBy(forward, restart, target, &restartMiss)) == nxoNoErr && restartMiss < miss)
            current = restart;
    }
    if (err == nxoNoErr)
        device->assign(current.v, current.v + n);
    return err;
}

} // namespace

double printerInkLimit(const Printer& printer)
{
    const double limit = printer.model().inkLimit;
    // 1e9 stands for no limit, for RGB-input printers or a limit of zero or below.
    return inkPrinter(printer) && limit > 0 ? limit : 1e9;
}

DeviceChart randomWithinLimit(const Printer& printer, int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(0.0, printer.channelMaximum());
    DeviceChart chart;
    // Rejection sampling: rejected draws still consume the generator, so the same seed always
    // gives the same chart.
    while (static_cast<int>(chart.size()) < count) {
        std::vector<double> p(static_cast<std::size_t>(printer.channelCount()));
        for (double& v : p)
            v = value(random);
        if (total(p) <= printerInkLimit(printer))
            chart.push_back(p);
    }
    return chart;
}

DeviceChart chartWithinLimit(const Printer& printer, int count, int gridLevels, unsigned seed)
{
    DeviceChart chart;
    // The grid and its 16-step ramps are filtered by the limit first; if more than count of them
    // pass, the chart is not cut down to count.
    for (const std::vector<double>& p : gridWithRamps(printer, gridLevels, 16))
        if (total(p) <= printerInkLimit(printer))
            chart.push_back(p);
    if (static_cast<int>(chart.size()) < count) {
        // Seeded random values fill only the shortfall.
        const DeviceChart rest = randomWithinLimit(printer, count - static_cast<int>(chart.size()), seed);
        chart.insert(chart.end(), rest.begin(), rest.end());
    }
    return chart;
}

EngineScores scoreEngine(const Printer& printer, const DeviceChart& chart, const DeviceChart& heldOut,
                         std::uint64_t seed)
{
    EngineScores s;
    s.inkLimit = printerInkLimit(printer);
    PrintedChart noisy = printChart(printer, chart, false, seed);
    // The same chart read by a perfect instrument: the interpolation alone.
    PrintedChart clean = printChart(printer, chart, false, seed);
    for (std::size_t i = 0; i < chart.size(); ++i) {
        const huemaro::sim::Lab lab = printer.measureNoiseFree(chart[i]).lab;
        const double values[10] = {lab.L, lab.a, lab.b};
        // Patch indices are passed as int16_t, so the chart size must stay within that range.
        clean.measured->setValues(static_cast<std::int16_t>(i), values);
    }
    Engine forward = engineFor(noisy.device.get(), noisy.measured.get());
    Engine forwardClean = engineFor(clean.device.get(), clean.measured.get());
    // The swapped sets make this engine take measured Lab in and give device values out.
    Engine inverse = engineFor(noisy.measured.get(), noisy.device.get());
    if (!forward || !forwardClean || !inverse) {
        // If any engine could not be built, every held-out patch counts as failed and no scores
        // are recorded.
        s.failures = static_cast<int>(heldOut.size());
        return s;
    }
    // seed + 1 gives the held-out readings noise that differs from the chart's.
    const std::vector<huemaro::sim::PrintedPatch> readings = printer.print(heldOut, seed + 1);
    for (std::size_t i = 0; i < heldOut.size(); ++i) {
        const huemaro::sim::Lab truthLab = printer.measureNoiseFree(heldOut[i]).lab;
        const double truth[3] = {truthLab.L, truthLab.a, truthLab.b};
        const double reading[3] = {readings[i].lab.L, readings[i].lab.a, readings[i].lab.b};
        // The noise is recorded before any conversion can fail, so the score vectors can differ in
        // length.
        s.noise.push_back(deltaE2000(reading, truth));
        const NxoColorValues device = record(heldOut[i]);
        NxoColorValues lab{}, labClean{};
        if (nxoEngineConvert(forward.get(), &device, &lab, nullptr, nullptr) != nxoNoErr
            || nxoEngineConvert(forwardClean.get(), &device, &labClean, nullptr, nullptr) != nxoNoErr) {
            ++s.failures;
            continue;
        }
        s.forward.push_back(deltaE2000(lab.v, truth));
        s.forwardClean.push_back(deltaE2000(labClean.v, truth));
        std::vector<double> inverted;
        // The target is the noise-free Lab of a printable patch, so it lies within the gamut.
        if (invert(printer, forward.get(), inverse.get(), record({truth[0], truth[1], truth[2]}), &inverted)
            != nxoNoErr) {
            ++s.failures;
            continue;
        }
        // RGB printers contribute 0 here.
        s.worstInkTotal = std::max(s.worstInkTotal, inkPrinter(printer) ? total(inverted) : 0.0);
        const huemaro::sim::Lab printed = printer.measureNoiseFree(inverted).lab;
        const double printedLab[3] = {printed.L, printed.a, printed.b};
        s.inverse.push_back(deltaE2000(printedLab, truth));
        const NxoColorValues answer = record(inverted);
        NxoColorValues landed{};
        if (nxoEngineConvert(forward.get(), &answer, &landed, nullptr, nullptr) != nxoNoErr)
            ++s.failures;
        else
            s.landed.push_back(deltaE2000(landed.v, truth));
    }
    return s;
}

double meanOf(const std::vector<double>& v)
{
    // An empty vector gives 0.
    return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

double maxOf(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

double quantileOf(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
    // For example, with 10 values and p = 0.9 the rank is 9 and v[8] is returned; p = 0 gives v[0]
    // and p = 1 gives v[9].
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}
