// The forward models and the node solver on the simulated printers: the
// Neugebauer model's held-out error, in-gamut targets met by the node
// solver within the printer's ink limit, and out-of-gamut targets against
// the simulation's own gamut (a dense grid of its prints). The figures are
// printed for the record.
#include "printed_chart_testutil.h"
#include "synthetic_printer_testutil.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSignatures.h"
#include "print/NxoForwardModel.h"
#include "print/NxoNeugebauerModel.h"
#include "print/NxoSeparationContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>

namespace {

using huemaro::sim::Printer;

NxoErr printWithSimulation(NxoSignature, NxoColorValues device, NxoSignature, NxoColorValues* out, void* data)
{
    const auto* printer = static_cast<const Printer*>(data);
    const std::vector<double> values(device.v, device.v + printer->channelCount());
    const auto patch = printer->measureNoiseFree(values);
    *out = NxoColorValues{};
    out->v[0] = patch.lab.L;
    out->v[1] = patch.lab.a;
    out->v[2] = patch.lab.b;
    return nxoNoErr;
}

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

class PrinterInversion : public ::testing::TestWithParam<const char*> {};

TEST_P(PrinterInversion, ModelsAndNodeSolverOnTheSimulation)
{
    const Printer printer = shippedPrinter(GetParam());
    const double limit = printer.model().inkLimit > 0 ? printer.model().inkLimit : 400.0;
    const auto chartDevices = gridWithRamps(printer, 6, 20);
    const PrintedChart spectral = printChart(printer, chartDevices, true, 3);
    const PrintedChart lab = printChart(printer, chartDevices, false, 3);

    // The Neugebauer model on held-out patches.
    const NxoNeugebauerModel model(spectral.device.get(), spectral.measured.get(), 0);
    ASSERT_EQ(model.buildError(), nxoNoErr);
    double sum = 0, worst = 0;
    const auto heldOut = randomDevices(300, 5, limit);
    for (const auto& d : heldOut) {
        NxoColorValues device{}, predicted{};
        std::copy(d.begin(), d.end(), device.v);
        ASSERT_EQ(model.predictColour(device, &predicted, nullptr), nxoNoErr);
        const double e = deltaE2000(predicted.v, labOf(printer, device.v).data());
        sum += e;
        worst = std::max(worst, e);
    }
    std::printf("%s: Neugebauer held-out CIEDE2000 mean %.2f max %.2f (%d chart patches)\n", GetParam(),
                sum / heldOut.size(), worst, int(chartDevices.size()));
    // The model's fixed dot gain cannot follow a press's: a sanity bound only.
    EXPECT_LT(sum / heldOut.size(), 20.0);

    // The node solver with the printer itself as the forward model, and
    // with the chart's data.
    NxoSeparationParams params{};
    nxoSeparationParamsInit(&params);
    params.totalInkLimit = limit;
    NxoSeparationOptions options;
    options.darkWeighting = 0;
    for (bool data : {false, true}) {
        NxoForwardModel forward;
        forward.init(nullptr, lab.device.get(), lab.measured.get(), nullptr, 0, printWithSimulation,
                     const_cast<Printer*>(&printer));
        forward.useCallback = data ? 0 : 1;
        NxoSeparationContext context(&params, nxoSigCMYK, &options, &forward);
        double errorSum = 0, errorMax = 0, inkMax = 0;
        const auto targets = randomDevices(40, 9, limit - 5);
        for (const auto& d : targets) {
            const std::vector<double> target = labOf(printer, d.data());
            NxoColorValues start{}, goal{};
            std::fill(start.v, start.v + 4, 40.0);
            std::copy(target.begin(), target.end(), goal.v);
            ASSERT_EQ(context.solveNode(&start, &goal, nullptr, nullptr, 0, 0, 0), nxoNoErr);
            const double e = deltaE2000(labOf(printer, start.v).data(), target.data());
            errorSum += e;
            errorMax = std::max(errorMax, e);
            inkMax = std::max(inkMax, std::accumulate(start.v, start.v + 4, 0.0));
        }
        std::printf("%s: node solver (%s) in-gamut CIEDE2000 mean %.3f max %.3f, largest ink sum %.2f (limit %.0f)\n",
                    GetParam(), data ? "chart data" : "printer", errorSum / targets.size(), errorMax, inkMax, limit);
        if (!data) {
            EXPECT_LT(errorMax, 0.5);
            EXPECT_LE(inkMax, limit + 0.5);
        }
    }

    // Out of gamut: the solution against the nearest colour of a dense grid
    // of the simulation's prints.
    std::vector<std::vector<double>> gamut;
    for (int c = 0; c <= 10; ++c)
        for (int m = 0; m <= 10; ++m)
            for (int y = 0; y <= 10; ++y)
                for (int k = 0; k <= 10; ++k) {
                    const double d[4] = {10.0 * c, 10.0 * m, 10.0 * y, 10.0 * k};
                    if (d[0] + d[1] + d[2] + d[3] <= limit)
                        gamut.push_back(labOf(printer, d));
                }
    NxoForwardModel forward;
    forward.init(nullptr, nullptr, nullptr, nullptr, 0, printWithSimulation, const_cast<Printer*>(&printer));
    NxoSeparationContext context(&params, nxoSigCMYK, &options, &forward);
    double excessSum = 0, excessMax = 0;
    const auto seeds = randomDevices(20, 13, limit - 5);
    for (const auto& d : seeds) {
        std::vector<double> target = labOf(printer, d.data());
        // Pushed outwards in chroma.
        target[1] = target[1] * 1.6 + (target[1] >= 0 ? 15 : -15);
        target[2] = target[2] * 1.6 + (target[2] >= 0 ? 15 : -15);
        NxoColorValues start{}, goal{};
        std::fill(start.v, start.v + 4, 40.0);
        std::copy(target.begin(), target.end(), goal.v);
        ASSERT_EQ(context.solveNode(&start, &goal, nullptr, nullptr, 0, 0, 0), nxoNoErr);
        const std::vector<double> printed = labOf(printer, start.v);
        double nearest = 1e300;
        for (const auto& g : gamut)
            nearest = std::min(nearest, distanceSq(g, target));
        const double excess = std::sqrt(distanceSq(printed, target)) - std::sqrt(nearest);
        excessSum += excess;
        excessMax = std::max(excessMax, excess);
    }
    std::printf("%s: out-of-gamut solutions farther from the target than the simulation's nearest grid colour "
                "by mean %.2f max %.2f (dE76)\n",
                GetParam(), excessSum / seeds.size(), excessMax);
    EXPECT_LT(excessMax, 5.0);
}

INSTANTIATE_TEST_SUITE_P(SimulatedPrinters, PrinterInversion,
                         ::testing::Values(huemaro::sim::kGlossyInkjet, huemaro::sim::kUncoatedPress));

} // namespace
