/*
 * Turns simulated printer output into the library's chart sets. gridWithRamps builds the device
 * values: a full grid followed by single-channel ramps, with duplicates left out. printChart
 * prints those values with noise and wraps the device values and the Lab or spectral readings as
 * two sets that share patch indices. printBySimulation serves as a forward callback that returns
 * noise-free Lab, and shippedPrinter loads a named printer from the source tree's JSON.
 */
#include "printed_chart_testutil.h"

#include <algorithm>
#include <set>
#include <string>

using huemaro::sim::Printer;
using huemaro::sim::PrinterInput;

namespace {

ChartSet setOf(NxoSignature signature, const std::vector<std::vector<double>>& rows)
{
    // A failed create gives null, so the loop never runs and null is returned.
    ChartSet set(nxoCreateChartData(signature, static_cast<int>(rows.size()), 0));
    for (size_t i = 0; set && i < rows.size(); ++i) {
        std::vector<double> values(rows[i]);
        // Each row is padded with zeros to at least nxoMaxChannels values for setValuesAny; longer
        // rows keep their length.
        values.resize(std::max<size_t>(values.size(), nxoMaxChannels));
        // Any failed write frees the set through the unique_ptr and returns null.
        if (set->setValuesAny(static_cast<std::int16_t>(i), values.data()) != nxoNoErr)
            return nullptr;
    }
    return set;
}

} // namespace

Printer shippedPrinter(const char* name)
{
    return huemaro::sim::printerFromFile(std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/printers.json",
                                         name);
}

std::vector<std::vector<double>> gridWithRamps(const Printer& printer, int levels, int rampSteps)
{
    const int channels = printer.channelCount();
    const double maximum = printer.channelMaximum();
    // On an RGB printer, full drive means no ink, so each ramp holds the other channels at the
    // maximum.
    const double noInk = printer.model().input == PrinterInput::Rgb ? maximum : 0.0;
    std::vector<std::vector<double>> rows;
    std::vector<int> index(static_cast<size_t>(channels), 0);
    // Counts like an odometer with the last channel fastest, giving levels^channels rows; for
    // example, 3 channels at 3 levels give 27 rows of 0, max/2 and max. levels must be at least 2.
    for (bool more = true; more;) {
        std::vector<double> row;
        for (int i : index)
            row.push_back(maximum * i / (levels - 1));
        rows.push_back(row);
        more = false;
        for (int c = channels - 1; c >= 0 && !more; --c) {
            if (++index[static_cast<size_t>(c)] < levels)
                more = true;
            else
                index[static_cast<size_t>(c)] = 0;
        }
    }
    // Ramp levels the grid already holds are not printed twice.
    std::set<std::vector<double>> seen(rows.begin(), rows.end());
    for (int c = 0; c < channels; ++c)
        for (int s = 0; s <= rampSteps; ++s) {
            std::vector<double> row(static_cast<size_t>(channels), noInk);
            row[static_cast<size_t>(c)] = maximum * s / rampSteps;
            // Exact double equality decides whether a ramp level is already in the grid.
            if (seen.insert(row).second)
                rows.push_back(row);
        }
    return rows;
}

PrintedChart printChart(const Printer& printer, const std::vector<std::vector<double>>& device, bool spectral,
                        std::uint64_t seed)
{
    const std::vector<huemaro::sim::PrintedPatch> patches = printer.print(device, seed);
    std::vector<std::vector<double>> measured;
    for (const huemaro::sim::PrintedPatch& patch : patches) {
        if (spectral)
            measured.emplace_back(patch.reflectance.begin(), patch.reflectance.end());
        else
            measured.push_back({patch.lab.L, patch.lab.a, patch.lab.b});
    }
    const NxoSignature deviceSignature = printer.model().input == PrinterInput::Rgb ? nxoSigRGB : nxoSigCMYK;
    return {setOf(deviceSignature, device), setOf(spectral ? nxoSigSpectrum : nxoSigLab, measured)};
}

NxoErr printBySimulation(NxoSignature, NxoColorValues device, NxoSignature, NxoColorValues* out, void* data)
{
    const auto* printer = static_cast<const Printer*>(data);
    // Only the first channelCount values are used, and both signatures are ignored.
    const std::vector<double> values(device.v, device.v + printer->channelCount());
    const auto patch = printer->measureNoiseFree(values);
    *out = NxoColorValues{};
    out->v[0] = patch.lab.L;
    out->v[1] = patch.lab.a;
    out->v[2] = patch.lab.b;
    return nxoNoErr;
}
