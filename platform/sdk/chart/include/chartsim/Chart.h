// The virtual printed chart that the simulated chart instruments measure: rows
// and columns of patches, each with a reflectance spectrum, on paper. Declared
// in the simulation file's "charts" section (see platform/sim/README.md).
#ifndef CHARTSIM_CHART_H
#define CHARTSIM_CHART_H

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace chartsim {

// 380 nm to 730 nm in 10 nm steps.
constexpr int kBands = 36;
using Spectrum = std::array<double, kBands>;

struct Lab {
    double L = 0.0, a = 0.0, b = 0.0;
};

struct Chart {
    std::string instrument; // hardware path of the instrument the chart lies in
    int rows = 0;
    int columns = 0;
    // Patches in the last row when it is shorter (0: full); the places before
    // them, at the row's start, are spacers (bare paper).
    int lastRowColumns = 0;
    Spectrum paper{};
    std::vector<Spectrum> patches; // rows * columns, row-major; spacer places hold the paper
    // Where the chart lies on a scanning table: the centre of the top-left
    // patch and the distance between patch centres, in table units.
    double originX = 0.0, originY = 0.0;
    double pitchX = 10.0, pitchY = 10.0;

    bool isSpacer(int row, int column) const;
    // The patch's spectrum (the paper for a spacer place).
    const Spectrum& at(int row, int column) const;
    double centreX(int column) const { return originX + column * pitchX; }
    double centreY(int row) const { return originY + row * pitchY; }
};

class ChartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The charts of the simulation file named by HUEMARO_SIMULATION (none without
// one). Throws ChartError naming the file and the place of a bad value.
std::vector<Chart> chartsFromEnvironment();
std::vector<Chart> chartsFromFile(const std::string& path);
// The first chart of the simulation lying in the instrument at that path.
std::optional<Chart> chartForInstrument(const std::string& instrumentPath);

// Smooth reflectance spectra between 0.05 and 0.95, the same for the same seed.
std::vector<Spectrum> generatedPatches(int count, unsigned seed);

// CIELAB under D50 for the 2 degree observer of a reflectance spectrum.
Lab labD50(const Spectrum& reflectance);

} // namespace chartsim

#endif
