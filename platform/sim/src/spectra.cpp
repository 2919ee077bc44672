/*
 * Turns sampled spectra into CIE XYZ, converts between XYZ and CIELAB relative to a D50 white,
 * builds Gaussian band shapes and solves 3 × 3 colour mixes. weightedSum does the work for both
 * emittedXyz and reflectedXyz, using the CIE 1931 two-degree matching functions. emittedXyz gives
 * absolute light, scaled by kLuminousEfficacy and the band step. reflectedXyz lights a reflectance
 * with D50 and normalises it so that a perfect reflector has Y = 100. The Lab conversions take
 * their white from reflectedXyz of an all-ones spectrum, computed once on first use.
 */
#include "sim/spectra.h"

#include <cmath>
#include <stdexcept>

namespace huemaro::sim {

namespace {

// Multiplies value, weight and matching function band by band and scales the sums once at the end;
// it loops over values.size(), so weight must have at least as many bands.
Xyz weightedSum(const Spectrum& values, const Spectrum& weight, double scale)
{
    const ColourMatching& cmf = cie1931TwoDegree();
    Xyz sum;
    for (size_t band = 0; band < values.size(); ++band) {
        sum.X += values[band] * weight[band] * cmf.x[band];
        sum.Y += values[band] * weight[band] * cmf.y[band];
        sum.Z += values[band] * weight[band] * cmf.z[band];
    }
    return {sum.X * scale, sum.Y * scale, sum.Z * scale};
}

Spectrum ones()
{
    Spectrum s;
    s.fill(1.0);
    return s;
}

const Xyz& d50White()
{
    // A function-local static, so it is built once, on the first Lab conversion, and that is
    // thread-safe under C++11; its Y is 100 by reflectedXyz's scaling.
    static const Xyz white = reflectedXyz(ones());
    return white;
}

// The CIELAB companding function and its inverse.
double labF(double t)
{
    constexpr double epsilon = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    // epsilon is (6/29)³ ≈ 0.008856 and kappa ≈ 903.3, so the two branches meet there:
    // cbrt(0.008856) ≈ 0.2069 and (903.3 × 0.008856 + 16) / 116 = 24 / 116 ≈ 0.2069.
    return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labFInverse(double f)
{
    constexpr double kappa = 24389.0 / 27.0;
    const double cube = f * f * f;
    // Comparing f³ with 216/24389 is the same as comparing f with 6/29, the point where labF
    // switches branch.
    return cube > 216.0 / 24389.0 ? cube : (116.0 * f - 16.0) / kappa;
}

} // namespace

Xyz emittedXyz(const Spectrum& power)
{
    return weightedSum(power, ones(), kLuminousEfficacy * kSpectrumStepNm);
}

Xyz reflectedXyz(const Spectrum& reflectance)
{
    const Spectrum& d50 = d50Illuminant();
    double whiteY = 0.0;
    // whiteY is the D50 luminance, so the scale 100 / whiteY maps an all-ones reflectance to Y =
    // 100.
    for (size_t band = 0; band < d50.size(); ++band)
        whiteY += d50[band] * cie1931TwoDegree().y[band];
    return weightedSum(reflectance, d50, 100.0 / whiteY);
}

Lab labD50(const Xyz& xyz)
{
    const Xyz& white = d50White();
    const double fx = labF(xyz.X / white.X);
    const double fy = labF(xyz.Y / white.Y);
    const double fz = labF(xyz.Z / white.Z);
    // An XYZ equal to the white gives fx = fy = fz = 1, hence L = 100 and a = b = 0.
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Xyz xyzFromLabD50(const Lab& lab)
{
    const Xyz& white = d50White();
    const double fy = (lab.L + 16.0) / 116.0;
    const double fx = fy + lab.a / 500.0;
    const double fz = fy - lab.b / 200.0;
    return {white.X * labFInverse(fx), white.Y * labFInverse(fy), white.Z * labFInverse(fz)};
}

Spectrum gaussianSpectrum(double centreNm, double widthNm)
{
    Spectrum s;
    for (size_t band = 0; band < s.size(); ++band) {
        // The band's wavelength minus the centre, in widths; for centre 630 and width 10 the band
        // at 620 nm gets exp(-0.5) ≈ 0.607 and the centre band gets 1.
        const double offset = (kSpectrumFirstNm + kSpectrumStepNm * static_cast<double>(band) - centreNm) / widthNm;
        s[band] = std::exp(-0.5 * offset * offset);
    }
    return s;
}

std::array<double, 3> solveTristimulus(const std::array<Xyz, 3>& columns, const Xyz& target)
{
    // Cramer's rule on the 3 × 3 system; the basis spectra are far apart, so
    // the matrix is well conditioned whenever it is not singular.
    const auto det = [](const Xyz& a, const Xyz& b, const Xyz& c) {
        return a.X * (b.Y * c.Z - b.Z * c.Y) - b.X * (a.Y * c.Z - a.Z * c.Y) + c.X * (a.Y * b.Z - a.Z * b.Y);
    };
    const double d = det(columns[0], columns[1], columns[2]);
    // The negated test also throws when d is NaN.
    if (!(std::fabs(d) > 1e-300))
        throw std::domain_error("spectral basis without three independent colours");
    // Each weight is the determinant with the target in place of that column, divided by d.
    return {det(target, columns[1], columns[2]) / d, det(columns[0], target, columns[2]) / d,
            det(columns[0], columns[1], target) / d};
}

} // namespace huemaro::sim
