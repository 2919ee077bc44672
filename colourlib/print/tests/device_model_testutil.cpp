/*
 * Simulates two devices for the device-model tests. One is a display that maps RGB 0..255 through
 * per-channel power laws, a primaries matrix and a black offset to XYZ. The other is a CMYK
 * printer whose inks absorb three broad bands, converted to Lab. displaySets and printerSets pass
 * chart points through these and pair the device set with the measured set by index. Lab goes
 * through the library's colorimetric converter.
 */
#include "device_model_testutil.h"

#include "colour/NxoColorimetricHub.h"

#include <cmath>

namespace {

// Columns: red, green, blue at full drive; they add up to about D50.
const double primaries[3][3] = {{43.6, 22.2, 1.4}, {38.5, 71.7, 9.7}, {14.3, 6.1, 71.4}};
// The gamma of each channel, in red, green, blue order.
const double gammas[3] = {2.0, 2.2, 2.5};
// Added to every display colour, so RGB 0,0,0 gives this XYZ rather than zero.
const double black[3] = {0.25, 0.26, 0.22};

ChartPtr measuredSet(NxoSignature signature, const std::vector<Vec3>& values)
{
    Points points;
    for (const Vec3& v : values)
        points.push_back({v[0], v[1], v[2]});
    return makeSet(signature, points);
}

} // namespace

Vec3 displayXYZ(const std::vector<double>& rgb)
{
    Vec3 xyz{black[0], black[1], black[2]};
    for (int c = 0; c < 3; ++c) {
        // Negative inputs are clamped to 0, while values above 255 are not clamped; for example,
        // red 127.5 gives 0.5^2.0 = 0.25 and adds 10.9 to X.
        const double light = std::pow(std::max(rgb[c], 0.0) / 255.0, gammas[c]);
        for (int k = 0; k < 3; ++k)
            xyz[k] += primaries[c][k] * light;
    }
    return xyz;
}

Vec3 printerCmykLab(const std::vector<double>& cmyk)
{
    // Reflectance in three bands: each ink absorbs mostly one band, black all.
    const double absorb[4][3] = {{1.6, 0.25, 0.1}, {0.2, 1.5, 0.2}, {0.05, 0.2, 1.3}, {1.4, 1.4, 1.3}};
    double band[3] = {0.9, 0.92, 0.88};
    for (int b = 0; b < 3; ++b) {
        double density = 0.0;
        for (int ink = 0; ink < 4; ++ink) {
            // Percent becomes a 0..1 fraction; the dot-gain term 0.3a(1-a) peaks at a = 0.5, where
            // it adds 0.075.
            const double a = cmyk[ink] / 100.0;
            density += absorb[ink][b] * (a + 0.3 * a * (1.0 - a)); // dot gain
        }
        // Scaling the transmittance by 0.97 and adding 0.03 keeps at least 3% of the paper band
        // even under heavy ink.
        band[b] *= std::pow(10.0, -density) * 0.97 + 0.03;
    }
    // Each row's band weights sum to 1, so bands all at 1 would give XYZ 96.42, 100, 82.49.
    const Vec3 xyz{96.42 * (0.1 * band[0] + 0.3 * band[1] + 0.6 * band[2]),
                   100.0 * (0.05 * band[0] + 0.7 * band[1] + 0.25 * band[2]),
                   82.49 * (0.85 * band[0] + 0.1 * band[1] + 0.05 * band[2])};
    return xyzToLab(xyz);
}

PairedSets displaySets(const Points& rgb)
{
    std::vector<Vec3> xyz;
    for (const auto& p : rgb)
        xyz.push_back(displayXYZ(p));
    // The measured values are built in the same order as the points, so patch i of both sets is
    // the same colour.
    return {makeSet(nxoSigRGB, rgb), measuredSet(nxoSigXYZ, xyz)};
}

PairedSets printerSets(const Points& cmyk)
{
    std::vector<Vec3> lab;
    for (const auto& p : cmyk)
        lab.push_back(printerCmykLab(p));
    return {makeSet(nxoSigCMYK, cmyk), measuredSet(nxoSigLab, lab)};
}

double labDistance(const Vec3& a, const Vec3& b)
{
    // This is the plain Euclidean (CIE76) distance, not CIEDE2000.
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

Vec3 xyzToLab(const Vec3& xyz)
{
    Vec3 lab{};
    nxoConvertColorimetric(nxoSigXYZ, xyz.data(), nxoSigLab, lab.data());
    return lab;
}
