// Colour arithmetic the engine builds on: XYZ, Lab, chromatic adaptation,
// CIEDE2000, standard whites and CIE 1931 spectral weighting.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace vireon::colour {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<std::array<double, 3>, 3>;

inline constexpr Vec3 kD50{0.9642, 1.0, 0.8249};

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(double s, const Vec3& a);
Vec3 operator*(const Mat3& m, const Vec3& v);
std::optional<Mat3> inverse(const Mat3& m);

// XYZ (any scale) to Lab relative to `white` (same scale), and back.
Vec3 xyzToLab(const Vec3& xyz, const Vec3& white);
Vec3 labToXyz(const Vec3& lab, const Vec3& white);
double deltaE2000(const Vec3& lab1, const Vec3& lab2, double kL = 1.0, double kC = 1.0, double kH = 1.0);

// XYZ with luminance Y from chromaticity x, y.
Vec3 xyToXyz(double x, double y, double Y = 1.0);
std::array<double, 2> chromaticity(const Vec3& xyz);

// Bradford adaptation from one white to another (XYZ of each, any scale).
Mat3 bradford(const Vec3& fromWhite, const Vec3& toWhite);

// Chromaticity of a CIE daylight illuminant of the given correlated colour
// temperature (4000 K to 25000 K).
std::array<double, 2> daylightChromaticity(double kelvin);

// Spectra: 36 bands from 380 nm to 730 nm in 10 nm steps.
inline constexpr int kBands = 36;
enum class Illuminant {
    D50,
    D65
};
// Tristimulus values of a reflectance spectrum (0..1) under the illuminant,
// CIE 1931 2 degree observer, scaled so that the perfect reflector has Y = 100.
Vec3 reflectanceToXyz(const std::vector<double>& spectrum, Illuminant illuminant);
// White of the illuminant on that scale (Y = 100).
Vec3 illuminantWhite(Illuminant illuminant);
// Illuminance in lux of a spectral irradiance in W/(m^2 nm).
double luxOfIrradiance(const std::vector<double>& spectrum);

} // namespace vireon::colour
