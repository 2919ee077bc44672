/*
 * Builds characterisation charts of device values for a simulated printer and writes a chart with
 * its Lab readings as CTI3 text. printerChart optionally lays down per-channel ramps and a grid,
 * then adds seeded random patches, keeping only patches whose channel sum fits printerInkLimit,
 * and cuts the result to exactly count rows. writeArgyllTi3 reads lab[i] as the reading of
 * chart[i], so lab needs at least as many rows as the chart.
 */
#include "printer_chart.h"

#include <cstdio>
#include <fstream>
#include <random>

namespace huemaro::bench {

using huemaro::sim::PrinterInput;

double printerInkLimit(const huemaro::sim::Printer& printer)
{
    const double limit = printer.model().inkLimit;
    // A limit of zero or less, or RGB input, gives 1e9, which no channel sum here reaches.
    return printer.model().input == PrinterInput::Inks && limit > 0.0 ? limit : 1e9;
}

Chart printerChart(const huemaro::sim::Printer& printer, int count, unsigned seed, bool withStructure)
{
    const int n = printer.channelCount();
    const double top = printer.channelMaximum();
    const double limit = printerInkLimit(printer);
    const bool rgb = printer.model().input == PrinterInput::Rgb;
    // The 1e-9 slack keeps grid points that sum exactly to the limit from being lost to rounding.
    auto fits = [&](const std::vector<double>& p) {
        double sum = 0.0;
        for (double v : p)
            sum += v;
        return sum <= limit + 1e-9;
    };
    Chart chart;
    if (withStructure) {
        for (int c = 0; c < n; ++c)
            for (int s = 1; s <= 16; ++s) {
                // RGB ramps fall from top and ink ramps rise from 0; with top 255 and s = 4, RGB
                // gives 191.25 and ink 63.75.
                std::vector<double> p(n, rgb ? top : 0.0);
                p[c] = rgb ? top * (1.0 - s / 16.0) : top * s / 16.0;
                chart.push_back(p);
            }
        // 5^4 = 625 grid points for four channels and 9^3 = 729 for three, before the ink-limit
        // filter.
        const int levels = n == 4 ? 5 : 9;
        std::vector<int> index(n, 0);
        for (;;) {
            std::vector<double> p(n);
            for (int c = 0; c < n; ++c)
                p[c] = top * index[c] / (levels - 1);
            if (fits(p))
                chart.push_back(p);
            // Odometer step: the last channel turns fastest, and when channel 0 wraps every
            // combination has been visited.
            int c = n - 1;
            while (c >= 0 && ++index[c] == levels)
                index[c--] = 0;
            if (c < 0)
                break;
        }
    }
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(0.0, top);
    // A patch over the limit is discarded and redrawn whole.
    while (int(chart.size()) < count) {
        std::vector<double> p(n);
        for (double& v : p)
            v = value(random);
        if (fits(p))
            chart.push_back(p);
    }
    // Cuts the structured part when ramps and grid alone already hold more than count rows.
    chart.resize(count);
    return chart;
}

void writeArgyllTi3(const std::string& path, const huemaro::sim::Printer& printer, const Chart& chart,
                    const std::vector<std::array<double, 3>>& lab)
{
    const bool rgb = printer.model().input == PrinterInput::Rgb;
    std::ofstream out(path);
    out << "CTI3\n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\nORIGINATOR \"bench\"\n"
        << "DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"" << (rgb ? "RGB_LAB" : "CMYK_LAB") << "\"\n";
    if (!rgb && printer.model().inkLimit > 0.0)
        out << "TOTAL_INK_LIMIT \"" << printer.model().inkLimit << "\"\n";
    out << "\nNUMBER_OF_FIELDS " << (rgb ? 7 : 8) << "\nBEGIN_DATA_FORMAT\nSAMPLE_ID "
        << (rgb ? "RGB_R RGB_G RGB_B " : "CMYK_C CMYK_M CMYK_Y CMYK_K ") << "LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\n"
        << "NUMBER_OF_SETS " << chart.size() << "\nBEGIN_DATA\n";
    char line[256];
    for (std::size_t i = 0; i < chart.size(); ++i) {
        out << (i + 1);
        for (double v : chart[i]) {
            // RGB values are divided by 2.55 into percent, so 255 becomes 100.0000; ink values are
            // written as they are.
            std::snprintf(line, sizeof line, " %.4f", rgb ? v / 2.55 : v);
            out << line;
        }
        std::snprintf(line, sizeof line, " %.5f %.5f %.5f\n", lab[i][0], lab[i][1], lab[i][2]);
        out << line;
    }
    out << "END_DATA\n";
}

} // namespace huemaro::bench
