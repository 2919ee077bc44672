// The simulated printer: prints a chart of device values onto paper and
// measures it, giving each patch's reflectance spectrum (380 nm to 730 nm in
// 10 nm steps) and CIELAB (D50, 2° observer) with seeded measurement noise.
// Declared in the simulation file's "printers" section (platform/sim/README.md).
//
// The physics, per patch:
//  1. separation (RGB printers only): R, G, B 0..255 become cyan, magenta and
//     yellow ink amounts, and black replaces part of their grey component;
//  2. ink limit: when the ink amounts add up to more than the limit, the
//     driver scales them all down to it;
//  3. mechanical dot gain: an ink's dots spread most a little below half tone
//     (a perimeter-like gain, its size per ink);
//  4. placement: the inks land in print order; each ink falls on bare paper
//     in preference to earlier ink (`placement`: 0 at random, 1 shunning it
//     most). This gives the area of every ink stack;
//  5. each stack is a pile of Kubelka-Munk films (absorption K, scattering S)
//     on the paper, thinner films for small dots, their absorption shifted a
//     few nanometres in small dots; trapping: an ink printed onto earlier ink
//     takes only the fraction `trap` of its film there;
//  6. light spreads sideways in the paper: the stacks mix as
//     (Σ area · R^(1/n))^n with the printer's spread n;
//  7. the surface: a Saunderson correction with the surface's own reflection.
// Measurement noise is normal per band (relative and absolute parts) plus a
// small common scale per patch; the same seed gives the same readings.
#pragma once

#include "sim/spectra.h"

#include <cstdint>
#include <string>
#include <vector>

namespace huemaro::sim {

// How a printer takes its device values.
enum class PrinterInput {
    Inks, // one value per ink, in percent of coverage (0: no ink)
    Rgb,  // R, G, B 0..255 (255: no ink), separated into the inks by the printer
};

struct PrinterInk {
    std::string name;
    Spectrum absorption{}; // Kubelka-Munk K of the solid film, per band
    Spectrum scattering{}; // Kubelka-Munk S of the solid film, per band
    double dotGain = 0.0;  // mechanical gain at its peak (near 40 %), as a fraction of area
    double trap = 1.0;     // fraction of its film this ink leaves on earlier ink
    double shiftNm = 0.0;  // how far its absorption lies shifted in the smallest dots
};

struct PrinterNoise {
    double relative = 0.002; // per band, times the reflectance
    double absolute = 0.001; // per band
    double scale = 0.002;    // common scale of a patch's spectrum
};

struct PrinterModel {
    std::string name;
    PrinterInput input = PrinterInput::Inks;
    Spectrum paper{};              // reflectance of the paper's body (before its surface)
    std::vector<PrinterInk> inks;  // in print order; an RGB printer has cyan, magenta, yellow (, black)
    double inkLimit = 0.0;         // total coverage in percent; 0: none
    double spread = 1.0;           // the light spread n, at least 1
    double placement = 0.0;        // 0..1, see the physics above
    double surface = 0.0;          // the surface's own reflection (matte sheen), 0..0.2
    double blackReplacement = 0.0; // RGB printers: how much of the grey component black takes, 0..1
    PrinterNoise noise;
};

// A measured patch.
struct PrintedPatch {
    Spectrum reflectance{};
    Lab lab;
};

class Printer {
public:
    // Throws std::invalid_argument when the model is not a printer (see
    // printersFromJson for the limits).
    explicit Printer(PrinterModel model);

    const PrinterModel& model() const { return model_; }
    const std::string& name() const { return model_.name; }
    // Device values per patch: the inks for PrinterInput::Inks, 3 for RGB.
    int channelCount() const;
    // 100 (percent of ink) or 255 (RGB).
    double channelMaximum() const;
    // The same press driven the other way: an ink printer of cyan, magenta,
    // yellow (and black) taking RGB, or an RGB printer taking its inks directly.
    Printer withInput(PrinterInput input) const;

    // The ink amounts (0..1 per ink) the printer lays down for device values,
    // after separation and the ink limit and before dot gain. Throws
    // std::invalid_argument for the wrong number of values.
    std::vector<double> inkAmounts(const std::vector<double>& device) const;
    // What a perfect instrument measures on the patch.
    Spectrum reflectance(const std::vector<double>& device) const;
    PrintedPatch measureNoiseFree(const std::vector<double>& device) const;
    // Prints the chart (one vector of device values per patch) and measures it;
    // patch k's noise depends on the seed and k alone.
    std::vector<PrintedPatch> print(const std::vector<std::vector<double>>& chart, std::uint64_t seed) const;

private:
    PrinterModel model_;
};

// The printers of a simulation file's "printers" section (none without one).
// Throws SimulationError naming the file and the place of a bad value.
std::vector<Printer> printersFromJson(const std::string& jsonText, const std::string& origin);
std::vector<Printer> printersFromFile(const std::string& path);
// The printer of that name in the file; throws SimulationError when there is none.
Printer printerFromFile(const std::string& path, const std::string& name);

// The printers shipped in platform/sim/simulations/printers.json.
constexpr const char* kGlossyInkjet = "Glossy inkjet";
constexpr const char* kUncoatedPress = "Uncoated press";
constexpr const char* kOfficeRgb = "Office RGB";

} // namespace huemaro::sim
