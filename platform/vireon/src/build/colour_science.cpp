/*
 * Implements the colour arithmetic the engine builds on. It has small fixed-size vector and matrix
 * helpers, and thin wrappers that copy arrays into LittleCMS structs for Lab, CIEDE2000 and
 * Bradford adaptation. It also integrates spectra over 36 tabulated bands. Spectral functions
 * weight each band by an illuminant's power and the colour-matching functions, then normalise so
 * the illuminant's own weighted Y is 100. bradford returns a plain matrix, so it can be applied
 * with operator*; nothing here keeps state between calls.
 */
#include "build/colour_science.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace vireon::colour {
namespace {

// CIE 1931 2 degree colour-matching functions, 380..730 nm by 10 nm.
constexpr double kCmf[kBands][3] = {
    {0.001368, 0.000039, 0.006450}, {0.004243, 0.000120, 0.020050}, {0.014310, 0.000396, 0.067850},
    {0.043510, 0.001210, 0.207400}, {0.134380, 0.004000, 0.645600}, {0.283900, 0.011600, 1.385600},
    {0.348280, 0.023000, 1.747060}, {0.336200, 0.038000, 1.772110}, {0.290800, 0.060000, 1.669200},
    {0.195360, 0.090980, 1.287640}, {0.095640, 0.139020, 0.812950}, {0.032010, 0.208020, 0.465180},
    {0.004900, 0.323000, 0.272000}, {0.009300, 0.503000, 0.158200}, {0.063270, 0.710000, 0.078250},
    {0.165500, 0.862000, 0.042160}, {0.290400, 0.954000, 0.020300}, {0.433450, 0.994950, 0.008750},
    {0.594500, 0.995000, 0.003900}, {0.762100, 0.952000, 0.002100}, {0.916300, 0.870000, 0.001650},
    {1.026300, 0.757000, 0.001100}, {1.062200, 0.631000, 0.000800}, {1.002600, 0.503000, 0.000340},
    {0.854450, 0.381000, 0.000190}, {0.642400, 0.265000, 0.000050}, {0.447900, 0.175000, 0.000020},
    {0.283500, 0.107000, 0.000000}, {0.164900, 0.061000, 0.000000}, {0.087400, 0.032000, 0.000000},
    {0.046770, 0.017000, 0.000000}, {0.022700, 0.008210, 0.000000}, {0.011359, 0.004102, 0.000000},
    {0.005790, 0.002091, 0.000000}, {0.002899, 0.001047, 0.000000}, {0.001440, 0.000520, 0.000000},
};

// Relative spectral power of D50, one value per 10 nm band from 380 nm; the 560 nm band (index 18)
// is 100, and only ratios matter because reflectanceToXyz divides by the weighted sum.
constexpr double kD50Spd[kBands] = {
    24.49, 29.87, 49.31, 56.51,  60.03,  57.82,  74.82,  87.25, 90.61, 91.37, 95.11, 91.96,
    95.72, 96.61, 97.13, 102.10, 100.75, 102.32, 100.00, 97.74, 98.92, 93.50, 97.69, 99.27,
    99.04, 95.72, 98.86, 95.67,  98.19,  103.00, 99.13,  87.38, 91.60, 92.89, 76.85, 86.51,
};

// Same band layout and scale, for D65.
constexpr double kD65Spd[kBands] = {
    49.98,  54.65,  82.75,  91.49,  93.43,  86.68,  104.86, 117.01, 117.81, 114.86, 115.92, 108.81,
    109.35, 107.80, 104.79, 107.69, 104.41, 104.05, 100.00, 96.33,  95.79,  88.69,  90.01,  89.60,
    87.70,  83.29,  83.70,  80.03,  80.21,  82.28,  78.28,  69.72,  71.61,  74.35,  61.60,  69.89,
};

const double* spd(Illuminant illuminant)
{
    // Any illuminant other than D50 falls to D65.
    return illuminant == Illuminant::D50 ? kD50Spd : kD65Spd;
}

} // namespace

Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 operator*(double s, const Vec3& a)
{
    return {s * a[0], s * a[1], s * a[2]};
}

Vec3 operator*(const Mat3& m, const Vec3& v)
{
    Vec3 r{};
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

std::optional<Mat3> inverse(const Mat3& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                       - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                       + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The singularity test is relative: det is compared with the cube of the largest entry, so
    // scaling the whole matrix by 1000 scales both sides by 1e9 and leaves the verdict unchanged.
    // An all-zero matrix (scale 0, det 0) is rejected, as is a NaN or infinite determinant.
    double scale = 0.0;
    for (const auto& row : m)
        for (double v : row)
            scale = std::max(scale, std::fabs(v));
    if (!std::isfinite(det) || std::fabs(det) <= 1e-12 * scale * scale * scale)
        return std::nullopt;
    Mat3 r{};
    // Adjugate (transposed cofactors) divided by the determinant.
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

// Lab, CIEDE2000 and Bradford come from LittleCMS, the engine's colour management.
Vec3 xyzToLab(const Vec3& xyz, const Vec3& white)
{
    const cmsCIEXYZ w{white[0], white[1], white[2]}, v{xyz[0], xyz[1], xyz[2]};
    cmsCIELab lab;
    // LittleCMS takes the white first and writes through the second pointer; xyz and white must
    // share a scale, e.g. Y of 100 for both or 1 for both.
    cmsXYZ2Lab(&w, &lab, &v);
    return {lab.L, lab.a, lab.b};
}

Vec3 labToXyz(const Vec3& lab, const Vec3& white)
{
    const cmsCIEXYZ w{white[0], white[1], white[2]};
    const cmsCIELab v{lab[0], lab[1], lab[2]};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(&w, &xyz, &v);
    return {xyz.X, xyz.Y, xyz.Z};
}

double deltaE2000(const Vec3& lab1, const Vec3& lab2, double kL, double kC, double kH)
{
    const cmsCIELab a{lab1[0], lab1[1], lab1[2]}, b{lab2[0], lab2[1], lab2[2]};
    // kL, kC and kH divide the lightness, chroma and hue terms; 1 for each gives the standard
    // formula.
    return cmsCIE2000DeltaE(&a, &b, kL, kC, kH);
}

Vec3 xyToXyz(double x, double y, double Y)
{
    // Scales x and z by Y / y; e.g. x = 0.3127, y = 0.3290, Y = 1 gives X ≈ 0.9505 and Z ≈ 1.0891.
    return {x / y * Y, Y, (1.0 - x - y) / y * Y};
}

std::array<double, 2> chromaticity(const Vec3& xyz)
{
    const double sum = xyz[0] + xyz[1] + xyz[2];
    // A zero or negative sum, such as black, yields (0, 0) instead of a division.
    if (sum <= 0.0)
        return {0.0, 0.0};
    return {xyz[0] / sum, xyz[1] / sum};
}

Mat3 bradford(const Vec3& fromWhite, const Vec3& toWhite)
{
    // The adaptation is linear: its matrix's columns are the adapted unit vectors.
    const cmsCIEXYZ from{fromWhite[0], fromWhite[1], fromWhite[2]}, to{toWhite[0], toWhite[1], toWhite[2]};
    Mat3 m{};
    for (int column = 0; column < 3; ++column) {
        // Unit vector along X, Y or Z for this column.
        const cmsCIEXYZ unit{column == 0 ? 1.0 : 0.0, column == 1 ? 1.0 : 0.0, column == 2 ? 1.0 : 0.0};
        cmsCIEXYZ adapted;
        cmsAdaptToIlluminant(&adapted, &from, &to, &unit);
        m[0][column] = adapted.X;
        m[1][column] = adapted.Y;
        m[2][column] = adapted.Z;
    }
    return m;
}

std::array<double, 2> daylightChromaticity(double kelvin)
{
    const double t = kelvin;
    // CIE daylight-locus polynomial in 1/T, with one coefficient set up to 7000 K and another
    // above; y then follows from x on a fixed parabola. At 6504 K this gives x ≈ 0.3127, y ≈
    // 0.3291.
    const double x = t <= 7000.0 ? -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                                 : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
    const double y = -3.0 * x * x + 2.87 * x - 0.275;
    return {x, y};
}

Vec3 reflectanceToXyz(const std::vector<double>& spectrum, Illuminant illuminant)
{
    const double* s = spd(illuminant);
    Vec3 sum{};
    double norm = 0.0;
    for (int i = 0; i < kBands; ++i) {
        // Bands past the end of spectrum count as 0; entries beyond kBands are ignored.
        const double r = i < static_cast<int>(spectrum.size()) ? spectrum[i] : 0.0;
        for (int c = 0; c < 3; ++c)
            sum[c] += r * s[i] * kCmf[i][c];
        // norm is the illuminant's own weighted Y, so reflectance 1 in every band gives Y = 100
        // whatever the table's absolute scale.
        norm += s[i] * kCmf[i][1];
    }
    return (100.0 / norm) * sum;
}

Vec3 illuminantWhite(Illuminant illuminant)
{
    // A perfect reflector, so Y comes out as exactly 100 by the normalisation.
    return reflectanceToXyz(std::vector<double>(kBands, 1.0), illuminant);
}

double luxOfIrradiance(const std::vector<double>& spectrum)
{
    double sum = 0.0;
    for (int i = 0; i < kBands && i < static_cast<int>(spectrum.size()); ++i)
        sum += spectrum[i] * kCmf[i][1];
    // 683 lm/W is the peak luminous efficacy and 10 the band width in nm, turning per-nm
    // irradiance summed over bands into lux; missing bands add nothing.
    return 683.0 * 10.0 * sum;
}

} // namespace vireon::colour
