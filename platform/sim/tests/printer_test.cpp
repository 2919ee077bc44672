// The simulated printers: the shipped ones print plausible colours, the
// physics' parts do what they are named for, noise repeats by seed.
#include "sim/printer.h"
#include "sim/simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace huemaro::sim;

namespace {

const std::string kPrinters = std::string(HUEMARO_SOURCE_DIR) + "/platform/sim/simulations/printers.json";

double chroma(const Lab& lab)
{
    return std::hypot(lab.a, lab.b);
}

double deltaE(const Lab& x, const Lab& y)
{
    return std::sqrt((x.L - y.L) * (x.L - y.L) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
}

std::vector<double> solid(int channel, double value, double others = 0.0)
{
    std::vector<double> device(4, others);
    device[static_cast<size_t>(channel)] = value;
    return device;
}

std::string errorOf(const std::string& printerJson)
{
    try {
        printersFromJson("{\"printers\": [" + printerJson + "]}", "p.json");
    } catch (const SimulationError& e) {
        return e.what();
    }
    return "";
}

TEST(Printer, ShippedPrintersArePhysicallySane)
{
    const std::vector<Printer> printers = printersFromFile(kPrinters);
    ASSERT_EQ(printers.size(), 3u);
    for (const Printer& shipped : printers) {
        SCOPED_TRACE(shipped.name());
        const Printer p = shipped.withInput(PrinterInput::Inks);
        ASSERT_EQ(p.channelCount(), 4);

        // No ink measures the paper itself.
        const Spectrum white = p.reflectance({0, 0, 0, 0});
        for (size_t band = 0; band < white.size(); ++band)
            EXPECT_NEAR(white[band], p.model().paper[band], 1e-12);
        EXPECT_GT(labD50(reflectedXyz(white)).L, 90.0);

        // Every ink darkens at every step, on bare paper and over a mid grey of
        // the others; every spectrum, out-of-range values too, lies in 0..1.
        for (int channel = 0; channel < 4; ++channel) {
            for (double others : {0.0, 40.0}) {
                double lastY = 1e9;
                for (double v = 0; v <= 100; v += 5) {
                    const Spectrum r = p.reflectance(solid(channel, v, others));
                    const double y = reflectedXyz(r).Y;
                    EXPECT_LT(y, lastY) << "channel " << channel << " at " << v << " over " << others;
                    lastY = y;
                }
            }
            for (double v : {-20.0, 250.0})
                for (double r : p.reflectance(solid(channel, v, 100)))
                    EXPECT_TRUE(r >= 0.0 && r <= 1.0);
        }
        // Solid inks are colourful, black and the overprints dark.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_GT(chroma(p.measureNoiseFree(solid(channel, 100)).lab), 55.0);
        EXPECT_LT(p.measureNoiseFree(solid(3, 100)).lab.L, 32.0);
        EXPECT_LT(chroma(p.measureNoiseFree(solid(3, 100)).lab), 6.0);
        EXPECT_LT(p.measureNoiseFree({100, 100, 100, 100}).lab.L, 30.0);
    }
}

TEST(Printer, GlossyInkjetAndPressDifferInCharacter)
{
    const Printer glossy = printerFromFile(kPrinters, kGlossyInkjet);
    const Printer press = printerFromFile(kPrinters, kUncoatedPress);
    // The glossy inkjet reaches deeper blacks (within both ink limits) and
    // more colourful overprints.
    for (const auto& black : {std::vector<double>{0, 0, 0, 100}, std::vector<double>{60, 50, 50, 100}})
        EXPECT_LT(glossy.measureNoiseFree(black).lab.L + 8.0, press.measureNoiseFree(black).lab.L);
    for (const auto& overprint : {std::vector<double>{0, 100, 100, 0}, std::vector<double>{100, 0, 100, 0},
                                  std::vector<double>{100, 100, 0, 0}})
        EXPECT_GT(chroma(glossy.measureNoiseFree(overprint).lab), chroma(press.measureNoiseFree(overprint).lab));

    // The press gains far more at half tone: the apparent black coverage from
    // the luminance (Murray-Davies) at 50 % nominal.
    const auto apparent = [](const Printer& p) {
        const double paper = reflectedXyz(p.reflectance({0, 0, 0, 0})).Y;
        const double full = reflectedXyz(p.reflectance({0, 0, 0, 100})).Y;
        return (paper - reflectedXyz(p.reflectance({0, 0, 0, 50})).Y) / (paper - full);
    };
    EXPECT_GT(apparent(press), 0.75);
    EXPECT_LT(apparent(glossy), apparent(press) - 0.08);
}

TEST(Printer, InkLimitTrappingAndSeparation)
{
    const Printer press = printerFromFile(kPrinters, kUncoatedPress);
    // 400 % is laid down as 320 %, in the same proportions.
    const std::vector<double> amounts = press.inkAmounts({100, 100, 100, 100});
    EXPECT_NEAR(amounts[0] + amounts[1] + amounts[2] + amounts[3], 3.2, 1e-12);
    EXPECT_EQ(press.reflectance({100, 100, 100, 100}), press.reflectance({80, 80, 80, 80}));

    // Magenta and yellow print on cyan; with poorer trapping the overprint
    // keeps more of the cyan's colour.
    PrinterModel trapped = press.model();
    PrinterModel full = press.model();
    for (PrinterInk& ink : full.inks)
        ink.trap = 1.0;
    const Lab withTrapping = Printer(trapped).measureNoiseFree({100, 0, 100, 0}).lab;
    const Lab without = Printer(full).measureNoiseFree({100, 0, 100, 0}).lab;
    EXPECT_GT(withTrapping.L, without.L);
    EXPECT_LT(withTrapping.b, without.b);

    // The RGB printer: white is bare paper, light greys carry no black, dark ones do.
    const Printer office = printerFromFile(kPrinters, kOfficeRgb);
    ASSERT_EQ(office.channelCount(), 3);
    EXPECT_EQ(office.reflectance({255, 255, 255}), office.withInput(PrinterInput::Inks).reflectance({0, 0, 0, 0}));
    EXPECT_EQ(office.inkAmounts({200, 200, 200})[3], 0.0);
    EXPECT_GT(office.inkAmounts({40, 40, 40})[3], 0.3);
    EXPECT_EQ(office.inkAmounts({40, 200, 200})[3], 0.0);
    EXPECT_THROW(office.reflectance({0, 0, 0, 0}), std::invalid_argument);
    EXPECT_THROW(press.reflectance({0, NAN, 0, 0}), std::invalid_argument);
}

// The printer is no Neugebauer mix of its solids and overprints: such a model,
// even with the best single dot-gain curve for each patch, misses it.
TEST(Printer, IsNoDemichelMixOfItsOverprints)
{
    const Printer press = printerFromFile(kPrinters, kUncoatedPress);
    std::array<Spectrum, 16> overprint;
    for (int k = 0; k < 16; ++k)
        overprint[static_cast<size_t>(k)] =
            press.reflectance({k & 1 ? 100.0 : 0.0, k & 2 ? 100.0 : 0.0, k & 4 ? 100.0 : 0.0, k & 8 ? 100.0 : 0.0});
    const std::vector<double> device{60, 45, 30, 20};
    const Lab truth = press.measureNoiseFree(device).lab;
    double best = 1e9;
    for (double gain = 0.0; gain <= 0.3; gain += 0.005) {
        Spectrum mix{};
        for (int k = 0; k < 16; ++k) {
            double w = 1.0;
            for (int i = 0; i < 4; ++i) {
                const double t = device[static_cast<size_t>(i)] / 100.0;
                const double a = t + 4.0 * gain * (t - t * t);
                w *= k & (1 << i) ? a : 1.0 - a;
            }
            for (size_t band = 0; band < mix.size(); ++band)
                mix[band] += w * overprint[static_cast<size_t>(k)][band];
        }
        best = std::min(best, deltaE(labD50(reflectedXyz(mix)), truth));
    }
    EXPECT_GT(best, 3.0);
}

TEST(Printer, MeasurementNoiseRepeatsBySeed)
{
    const Printer glossy = printerFromFile(kPrinters, kGlossyInkjet);
    std::vector<std::vector<double>> chart;
    for (int k = 0; k < 200; ++k)
        chart.push_back({(k * 37) % 101 * 1.0, (k * 53) % 101 * 1.0, (k * 71) % 101 * 0.6, (k * 13) % 101 * 0.4});
    const std::vector<PrintedPatch> first = glossy.print(chart, 7);
    const std::vector<PrintedPatch> again = glossy.print(chart, 7);
    const std::vector<PrintedPatch> other = glossy.print(chart, 8);
    double sum = 0.0;
    for (size_t k = 0; k < chart.size(); ++k) {
        EXPECT_EQ(first[k].reflectance, again[k].reflectance);
        EXPECT_NE(first[k].reflectance, other[k].reflectance);
        sum += deltaE(first[k].lab, glossy.measureNoiseFree(chart[k]).lab);
    }
    // A patch's noise depends on its place, not on what was printed before it.
    EXPECT_EQ(glossy.print({chart[3], chart[5]}, 7)[1].reflectance,
              glossy.print({chart[0], chart[5]}, 7)[1].reflectance);
    const double mean = sum / static_cast<double>(chart.size());
    EXPECT_GT(mean, 0.05);
    EXPECT_LT(mean, 0.6);
}

TEST(Printer, BadFileNamesThePlace)
{
    const std::string ink = R"({"name": "c", "absorption": 1.5})";
    const struct {
        std::string json;
        std::string message;
    } cases[] = {
        {R"({"name": "p", "inks": [{"name": "c"}]})", "printers[0].inks[0].absorption: missing"},
        {R"({"name": "p", "inks": [{"name": "c", "absorption": [1, 2]}]})",
         "printers[0].inks[0].absorption: expected 36 numbers"},
        {R"({"name": "p", "inks": [{"name": "c", "absorption": 1, "dotGain": 0.6}]})", "dot gain lies in 0..0.4"},
        {R"({"name": "p", "input": "CMYK", "inks": [)" + ink + "]}", "printers[0].input: expected"},
        {R"({"name": "p", "input": "RGB", "inks": [)" + ink + "]}", "needs cyan, magenta and yellow"},
        {R"({"name": "p", "inks": [)" + ink + R"(]}, {"name": "p", "inks": [)" + ink + "]}",
         "printers[1].name: used twice"},
        {R"({"name": "p", "paper": 1.2, "inks": [)" + ink + "]}", "paper reflectance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_NE(errorOf(c.json).find(c.message), std::string::npos) << errorOf(c.json);
    }
    EXPECT_THROW(printerFromFile(kPrinters, "No such printer"), SimulationError);
}

} // namespace
