// Reflectance to CIELAB: the CIE 1931 2 degree colour matching functions and
// the CIE D50 illuminant from the published CIE tables, sampled at 10 nm from
// 380 nm to 730 nm. The white point is the same sums for a perfect reflector,
// so white paper reads L* = 100, a* = b* = 0.
#include "chartsim/Chart.h"

#include <cmath>

namespace chartsim {

namespace {

// One band of the 10 nm table: the three colour matching values and the illuminant's power.
struct Sample {
    double x, y, z, d50;
};

const Sample kTable[kBands] = {
    {0.001368, 0.000039, 0.006450, 24.49},  {0.004243, 0.000120, 0.020050, 29.87},
    {0.014310, 0.000396, 0.067850, 49.31},  {0.043510, 0.001210, 0.207400, 56.51},
    {0.134380, 0.004000, 0.645600, 60.03},  {0.283900, 0.011600, 1.385600, 57.82},
    {0.348280, 0.023000, 1.747060, 74.82},  {0.336200, 0.038000, 1.772110, 87.25},
    {0.290800, 0.060000, 1.669200, 90.61},  {0.195360, 0.090980, 1.287640, 91.37},
    {0.095640, 0.139020, 0.812950, 95.11},  {0.032010, 0.208020, 0.465180, 91.96},
    {0.004900, 0.323000, 0.272000, 95.72},  {0.009300, 0.503000, 0.158200, 96.61},
    {0.063270, 0.710000, 0.078250, 97.13},  {0.165500, 0.862000, 0.042160, 102.10},
    {0.290400, 0.954000, 0.020300, 100.75}, {0.433450, 0.994950, 0.008750, 102.32},
    {0.594500, 0.995000, 0.003900, 100.00}, {0.762100, 0.952000, 0.002100, 97.74},
    {0.916300, 0.870000, 0.001650, 98.92},  {1.026300, 0.757000, 0.001100, 93.50},
    {1.062200, 0.631000, 0.000800, 97.69},  {1.002600, 0.503000, 0.000340, 99.27},
    {0.854450, 0.381000, 0.000190, 99.04},  {0.642400, 0.265000, 0.000050, 95.72},
    {0.447900, 0.175000, 0.000020, 98.86},  {0.283500, 0.107000, 0.000000, 95.67},
    {0.164900, 0.061000, 0.000000, 98.19},  {0.087400, 0.032000, 0.000000, 103.00},
    {0.046770, 0.017000, 0.000000, 99.13},  {0.022700, 0.008210, 0.000000, 87.38},
    {0.011359, 0.004102, 0.000000, 91.60},  {0.005790, 0.002091, 0.000000, 92.89},
    {0.002899, 0.001047, 0.000000, 76.85},  {0.001440, 0.000520, 0.000000, 86.51},
};

// Weights each band's reflectance by the illuminant and the three matching functions, without any
// scale factor. labD50 divides by the white sums, which cancels the scale.
std::array<double, 3> xyz(const Spectrum& reflectance)
{
    std::array<double, 3> sum{0.0, 0.0, 0.0};
    for (int i = 0; i < kBands; ++i) {
        const double light = reflectance[i] * kTable[i].d50;
        sum[0] += light * kTable[i].x;
        sum[1] += light * kTable[i].y;
        sum[2] += light * kTable[i].z;
    }
    return sum;
}

// CIELAB's piecewise function: the cube root above epsilon and a straight line below it. The two
// branches meet at epsilon, so very dark colours avoid the steep part of the cube root near 0.
double f(double t)
{
    constexpr double epsilon = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

} // namespace

// The white sums are recomputed on each call. For a flat 0.18 spectrum every ratio is 0.18 and f
// gives about 0.5646, so L* = 116 * 0.5646 - 16, about 49.5. a* and b* are 0 because all three
// ratios are equal.
Lab labD50(const Spectrum& reflectance)
{
    Spectrum white;
    white.fill(1.0);
    const std::array<double, 3> n = xyz(white);
    const std::array<double, 3> v = xyz(reflectance);
    const double fx = f(v[0] / n[0]);
    const double fy = f(v[1] / n[1]);
    const double fz = f(v[2] / n[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

} // namespace chartsim
