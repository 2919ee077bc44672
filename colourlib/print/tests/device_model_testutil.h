// Synthetic devices for the device-model tests: a display whose channels
// follow different power laws through a primaries matrix with a black
// offset, and a four-ink printer of broad absorption bands; charts of
// device values with the colours they produce.
#pragma once

#include "scattered_data_testutil.h"

#include <array>

using Vec3 = std::array<double, 3>;

// Device values 0..255 to XYZ (white about the connection white).
Vec3 displayXYZ(const std::vector<double>& rgb);
// CMYK in percent to Lab.
Vec3 printerCmykLab(const std::vector<double>& cmyk);

struct PairedSets {
    ChartPtr device;
    ChartPtr measured;
};
// The display measured at every point ('RGB ' against 'XYZ ').
PairedSets displaySets(const Points& rgb);
// The printer measured at every point ('CMYK' against 'Lab ').
PairedSets printerSets(const Points& cmyk);

// Euclidean distance of two Lab colours.
double labDistance(const Vec3& a, const Vec3& b);
Vec3 xyzToLab(const Vec3& xyz);
