// The forward models and the node solver on the simulated printers: the
// Neugebauer model's held-out error; in-gamut targets met by the node solver
// within the printer's ink limit, over the printer itself and over the
// chart's data; out-of-gamut targets against the simulation's own nearest
// printable colour. The figures are printed for the record.
#include "printed_chart_testutil.h"
#include "synthetic_printer_testutil.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSignatures.h"
#include "print/NxoForwardModel.h"
#include "print/NxoNeugebauerModel.h"
#include "print/NxoB2ASolver.h"
#include "print/NxoSeparationContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>

namespace {

using huemaro::sim::Printer;

std::vector<double> labOf(const Printer& printer, const double* device)
{
    const auto patch = printer.measureNoiseFree(std::vector<double>(device, device + 4));
    return {patch.lab.L, patch.lab.a, patch.lab.b};
}

std::vector<std::vector<double>> randomDevices(int count, unsigned seed, double limit)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> percent(0.0, 100.0);
    std::vector<std::vector<double>> out;
    while (int(out.size()) < count) {
        std::vector<double> d(4);
        for (double& v : d)
            v = percent(random);
        if (std::accumulate(d.begin(), d.end(), 0.0) <= limit)
            out.push_back(d);
    }
    return out;
}

double distanceSq(const std::vector<double>& a, const std::vector<double>& b)
{
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

struct Stats {
    double sum = 0, max = 0;
    int count = 0;
    void add(double v)
    {
        sum += v;
        max = std::max(max, v);
        ++count;
    }
    double mean() const { return count ? sum / count : 0.0; }
};

// The simulation's gamut, for the distance from a colour to its nearest
// printable colour: a 10 % grid within the ink limit, then a pattern search
// over the printer from the three nearest grid colours (channel steps and
// trades of ink between two channels, which slide along the ink limit),
// halving its step down to 0.01.
class Gamut {
public:
    Gamut(const Printer& printer, double limit)
        : printer_(printer)
        , limit_(limit)
    {
        for (int c = 0; c <= 10; ++c)
            for (int m = 0; m <= 10; ++m)
                for (int y = 0; y <= 10; ++y)
                    for (int k = 0; k <= 10; ++k) {
                        const std::vector<double> d = {10.0 * c, 10.0 * m, 10.0 * y, 10.0 * k};
                        if (fits(d))
                            grid_.push_back({d, labOf(printer, d.data())});
                    }
    }

    double distance(const std::vector<double>& target) const
    {
        std::vector<std::pair<double, int>> nearest;
        for (int i = 0; i < int(grid_.size()); ++i)
            nearest.emplace_back(distanceSq(grid_[i].second, target), i);
        std::partial_sort(nearest.begin(), nearest.begin() + 3, nearest.end());
        double best = 1e300;
        for (int s = 0; s < 3; ++s)
            best = std::min(best, polish(grid_[nearest[s].second].first, target));
        return std::sqrt(best);
    }

private:
    bool fits(const std::vector<double>& d) const
    {
        for (double v : d)
            if (v < 0.0 || v > 100.0)
                return false;
        return std::accumulate(d.begin(), d.end(), 0.0) <= limit_;
    }

    double polish(std::vector<double> d, const std::vector<double>& target) const
    {
        double here = distanceSq(labOf(printer_, d.data()), target);
        for (double step = 8.0; step >= 0.01;) {
            bool moved = false;
            for (int i = 0; i < 4 && !moved; ++i)
                for (int j = -1; j < 4 && !moved; ++j)
                    for (double sign : {1.0, -1.0}) {
                        if (j == i)
                            continue;
                        std::vector<double> probe = d;
                        probe[i] += sign * step;
                        if (j >= 0)
                            probe[j] -= sign * step;
                        if (!fits(probe))
                            continue;
                        const double there = distanceSq(labOf(printer_, probe.data()), target);
                        if (there < here) {
                            d = probe;
                            here = there;
                            moved = true;
                            break;
                        }
                    }
            if (!moved)
                step /= 2.0;
        }
        return here;
    }

    const Printer& printer_;
    double limit_;
    std::vector<std::pair<std::vector<double>, std::vector<double>>> grid_;
};

class PrinterInversion : public ::testing::TestWithParam<const char*> {};

TEST_P(PrinterInversion, ModelsAndNodeSolverOnTheSimulation)
{
    const Printer printer = shippedPrinter(GetParam());
    const double limit = printer.model().inkLimit > 0 ? printer.model().inkLimit : 400.0;
    // Patches above the ink limit are scaled down to it, as a chart for the
    // printer would be.
    auto chartDevices = gridWithRamps(printer, 6, 20);
    for (auto& d : chartDevices)
        nxoScaleToInkLimit(d.data(), 4, limit);
    const PrintedChart spectral = printChart(printer, chartDevices, true, 3);
    const PrintedChart lab = printChart(printer, chartDevices, false, 3);

    // The Neugebauer model on held-out patches.
    const NxoNeugebauerModel neugebauer(spectral.device.get(), spectral.measured.get(), 0);
    ASSERT_EQ(neugebauer.buildError(), nxoNoErr);
    double sum = 0, worst = 0;
    const auto heldOut = randomDevices(300, 5, limit);
    for (const auto& d : heldOut) {
        NxoColorValues device{}, predicted{};
        std::copy(d.begin(), d.end(), device.v);
        ASSERT_EQ(neugebauer.predictColour(device, &predicted, nullptr), nxoNoErr);
        const double e = deltaE2000(predicted.v, labOf(printer, device.v).data());
        sum += e;
        worst = std::max(worst, e);
    }
    std::printf("%s: Neugebauer held-out CIEDE2000 mean %.2f max %.2f (%d chart patches)\n", GetParam(),
                sum / heldOut.size(), worst, int(chartDevices.size()));
    // The model's fixed dot gain cannot follow a press's: a sanity bound only.
    EXPECT_LT(sum / heldOut.size(), 20.0);

    // The node solver with the printer itself as the forward model, and
    // with the chart's data. Every solve starts on a chart patch.
    NxoSeparationParams params{};
    nxoSeparationParamsInit(&params);
    params.totalInkLimit = limit;
    NxoSeparationOptions options;
    options.darkWeighting = 0;
    const auto targets = randomDevices(40, 9, limit - 5);
    std::vector<std::vector<double>> outside;
    for (const auto& d : randomDevices(20, 13, limit - 5)) {
        // Pushed outwards in chroma.
        std::vector<double> target = labOf(printer, d.data());
        target[1] = target[1] * 1.6 + (target[1] >= 0 ? 15 : -15);
        target[2] = target[2] * 1.6 + (target[2] >= 0 ? 15 : -15);
        outside.push_back(target);
    }
    const Gamut gamut(printer, limit);
    for (bool data : {false, true}) {
        const char* path = data ? "chart data" : "printer";
        NxoForwardModel forward;
        forward.init(nullptr, lab.device.get(), lab.measured.get(), nullptr, 0, printBySimulation,
                     const_cast<Printer*>(&printer));
        forward.useCallback = data ? 0 : 1;
        NxoSeparationContext context(&params, nxoSigCMYK, &options, &forward);
        auto solve = [&](const std::vector<double>& target) {
            NxoColorValues start{}, goal{};
            std::fill(start.v, start.v + 4, 40.0);
            std::copy(target.begin(), target.end(), goal.v);
            EXPECT_EQ(context.solveNode(&start, &goal, nullptr, nullptr, 0, 0, 0), nxoNoErr);
            EXPECT_LE(std::accumulate(start.v, start.v + 4, 0.0), limit + 0.5);
            return start;
        };
        Stats printed, model, floor;
        for (const auto& d : targets) {
            const std::vector<double> target = labOf(printer, d.data());
            const NxoColorValues answer = solve(target);
            NxoColorValues predicted{};
            ASSERT_EQ(forward.evaluate(answer, &predicted, nullptr, 0.0, nullptr, 0), nxoNoErr);
            const std::vector<double> truth = labOf(printer, answer.v);
            printed.add(deltaE2000(truth.data(), target.data()));
            model.add(deltaE2000(predicted.v, target.data()));
            floor.add(deltaE2000(predicted.v, truth.data()));
        }
        std::printf("%s: node solver (%s) in-gamut CIEDE2000 of the print mean %.3f max %.3f; of the model's "
                    "prediction mean %.3f max %.3f; the model against the print mean %.3f max %.3f\n",
                    GetParam(), path, printed.mean(), printed.max, model.mean(), model.max, floor.mean(), floor.max);
        // The solver meets its model; over the printer that is the print.
        // The chart's interpolation is piecewise, with kinks where its
        // neighbours change, and misses the print by its own error.
        if (!data) {
            EXPECT_LT(printed.max, 0.5);
        } else {
            EXPECT_LT(model.mean(), 0.3);
            EXPECT_LT(printed.mean(), 1.0);
        }

        Stats excess;
        for (const auto& target : outside) {
            const NxoColorValues answer = solve(target);
            excess.add(std::sqrt(distanceSq(labOf(printer, answer.v), target)) - gamut.distance(target));
        }
        std::printf("%s: node solver (%s) out of gamut: the print farther from the target than the simulation's "
                    "nearest colour by mean %.3f max %.3f (Lab distance)\n",
                    GetParam(), path, excess.mean(), excess.max);
        if (!data)
            EXPECT_LT(excess.max, 0.5);
        else
            EXPECT_LT(excess.mean(), 1.5);
    }
}

INSTANTIATE_TEST_SUITE_P(SimulatedPrinters, PrinterInversion,
                         ::testing::Values(huemaro::sim::kGlossyInkjet, huemaro::sim::kUncoatedPress));

} // namespace
