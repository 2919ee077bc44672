// Scoring a CMYK output profile against the simulated printer it describes:
// the profile answered by LittleCMS or by the library's own engine, both at
// the absolute colorimetric intent (Lab as measured, D50), and the
// printer's gamut as a volume of Lab cells.
#pragma once

#include "print_road.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace huemaro::bench {

// One engine's view of one profile file.
class ProfileAnswers {
public:
    virtual ~ProfileAnswers() = default;
    // Device (CMYK percent) to absolute Lab.
    virtual Lab3 toLab(const std::vector<double>& device) const = 0;
    // Absolute Lab to device through the profile's colorimetric B2A table.
    virtual std::vector<double> toDevice(const Lab3& lab) const = 0;
};

// Null when the engine cannot open the profile or build its transforms.
std::unique_ptr<ProfileAnswers> answersByLittleCms(const std::string& path);
std::unique_ptr<ProfileAnswers> answersByEngine(const std::string& path);

// What the simulated printer prints for device values, measured without noise.
Lab3 simulatedLab(const huemaro::sim::Printer& printer, const std::vector<double>& device);

struct Stats {
    double mean = 0, p95 = 0, max = 0;
};
Stats statsOf(std::vector<double> differences);

// A gamut as cells of 2 CIELAB units: per (a, b) column the lightest and the
// darkest cell reached, everything between them counted as inside.
class LabGamut {
public:
    void add(const Lab3& lab);
    // In thousands of cubic CIELAB units.
    double volume() const;
    // The share of this gamut's volume that the other covers too.
    double coveredBy(const LabGamut& other) const;

private:
    std::map<std::pair<int, int>, std::pair<int, int>> columns_;
};

// Device values (CMYK percent) within the ink limit on a grid denser near
// paper, whose colours trace the printer's gamut.
Chart gamutProbes(double inkLimit);

} // namespace huemaro::bench
