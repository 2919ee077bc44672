/*
 * Defines the tables declared in NxoSpectralData.h: the D50, equal-energy and unit spectra, the
 * default x, y and z colour-matching weights, three signed basis spectra, and four density
 * filters. The filters are built by normalised from the band shapes in the anonymous namespace.
 * Each filter initialiser is a constant expression, so the filters are constant-initialised and
 * hold their values before any dynamic initialisation in another file reads them. The
 * reconstruction code reads the basis spectra directly, and the header's nxoAbsoluteScale is tied
 * to the y weights below.
 */
#include "colour/NxoSpectralData.h"

#include <array>

namespace {

using Bands = std::array<double, nxoSpectrumBands>;

// A filter's band weights scaled to sum to 1.
constexpr Bands normalised(const Bands& raw)
{
    // Every shape here has a positive sum, so the divisions below are defined. For the red shape
    // the sum is 10+60+100+85+65+45+28+15+7+3 = 418, so its 600 nm peak of 100 becomes 100/418 ≈
    // 0.239.
    double sum = 0.0;
    for (double w : raw)
        sum += w;
    // The array is value-initialised because a constexpr function may not leave storage
    // uninitialised before C++20. Every element is overwritten by the loop that follows.
    Bands out{};
    for (int i = 0; i < nxoSpectrumBands; ++i)
        out[i] = raw[i] / sum;
    return out;
}

// Filter shapes, 380..730 nm: red 580..670 nm (peak 600), green 480..600 nm
// (peak 530), blue 390..520 nm (peak 460), visual 450..690 nm (peak 570).
constexpr Bands redShape = {0, 0, 0,  0,  0,   0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 10, 60, 100, 85, 65, 45, 28, 15, 7, 3, 0, 0, 0, 0, 0, 0};
// Sums to 599, so its 530 nm peak normalises to 100/599 ≈ 0.167.
constexpr Bands greenShape = {0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 5, 20, 50, 80, 95, 100, 90, 70,
                              45, 25, 12, 5, 2, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,   0,  0};
// Sums to 596. The blue shape starts at 390 nm, so band 0 stays zero after normalising.
constexpr Bands blueShape = {0, 2, 6, 15, 35, 60, 80, 95, 100, 85, 60, 35, 15, 6, 2, 0, 0, 0,
                             0, 0, 0, 0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0, 0, 0, 0, 0};
// Sums to 971. It is the widest of the four shapes, so its normalised peak is the lowest, 100/971
// ≈ 0.103.
constexpr Bands visualShape = {0,  0,   0,  0,  0,  0,  0,  1,  2,  4,  7, 12, 20, 32, 48, 64, 78, 90,
                               97, 100, 96, 86, 72, 56, 40, 27, 17, 10, 6, 3,  2,  1,  0,  0,  0,  0};

} // namespace

// The library's D50 at 10 nm. It is the CIE D50 relative spectral power
// distribution (CIE 15, daylight table) with a few bands off the CIE values by
// up to 0.02; kept as it is so that stored colours keep their values.
const double nxoD50Spectrum[nxoSpectrumBands] = {24.5,  29.88, 49.32, 56.53, 60.05, 57.83, 74.84, 87.26,  90.62,
                                                 91.38, 95.12, 91.97, 95.73, 96.62, 97.13, 102.1, 100.76, 102.32,
                                                 100.0, 97.73, 98.92, 93.5,  97.68, 99.27, 99.04, 95.72,  98.85,
                                                 95.66, 98.18, 103.0, 99.13, 87.37, 91.6,  92.88, 76.85,  86.5};

// Flat at 100, so any band-by-band weighting treats every wavelength alike.
const double nxoEqualEnergySpectrum[nxoSpectrumBands] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                                         100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                                         100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};

const double nxoUnitSpectrum[nxoSpectrumBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The CIE 1931 2 degree colour-matching functions as 10 nm interval weights:
// the tabulated functions (CIE 15) times about 6.83 with interval corrections
// in a few bands, and the functions beyond 380 and 730 nm folded into the end
// bands. Sums 72.988735735, 72.98313725457 and 73.0074073671762.
const double nxoDefaultWeightsX[nxoSpectrumBands] = {
    0.011907955, 0.028266733, 0.0902728,  0.29564355,  0.94954488,  1.9180404,   2.3743703,   2.3068918,   1.9812694,
    1.3423479,   0.65508894,  0.21817931, 0.030381864, 0.066245159, 0.43443879,  1.1257946,   1.9835663,   2.9621187,
    4.0605861,   5.2062586,   6.2569894,  7.0113288,   7.2559322,   6.848803,    5.8234343,   4.4028602,   3.0562596,
    1.9404038,   1.1253845,   0.60024029, 0.31534859,  0.15597443,  0.076786029, 0.039390944, 0.019774975, 0.018610596};

// The header's nxoAbsoluteScale is this table's sum, about 72.983, divided by 100. Any change here
// must be carried over to that constant. Because the x and z sums differ slightly from this one,
// the equal-energy white normalised to Y = 100 comes out near X 100.008 and Z 100.033, not exactly
// 100.
const double nxoDefaultWeightsY[nxoSpectrumBands] = {
    0.00034713164, 0.00080485293, 0.0024944741, 0.0078997864, 0.028247999, 0.079138092, 0.15623306, 0.25991061,
    0.40848292,    0.62274533,    0.94471497,   1.4214972,    2.2176765,   3.445204,    4.8323065,  5.8855395,
    6.5155775,     6.7979521,     6.7938627,    6.5015978,    5.9400708,   5.1719245,   4.3101553,  3.4374846,
    2.5973458,     1.8154866,     1.1938339,    0.73195472,   0.41617365,  0.21966957,  0.1145969,  0.056397794,
    0.027724442,   0.01422392,    0.0071411056, 0.0067206269};

// From 670 nm on every z weight is 0, so only the bands up to 660 nm contribute to Z.
const double nxoDefaultWeightsZ[nxoSpectrumBands] = {0.056005884,
                                                     0.13351057,
                                                     0.42761076,
                                                     1.4074363,
                                                     4.5634895,
                                                     9.3657249,
                                                     11.910202,
                                                     12.163708,
                                                     11.373811,
                                                     8.8301447,
                                                     5.5642185,
                                                     3.1858004,
                                                     1.8592975,
                                                     1.0734967,
                                                     0.54123687,
                                                     0.28382805,
                                                     0.13897662,
                                                     0.059708619,
                                                     0.026351186,
                                                     0.014385969,
                                                     0.010929539,
                                                     0.0078814025,
                                                     0.0054279777,
                                                     0.0025638171,
                                                     0.0011536381,
                                                     0.00037408249,
                                                     0.00012030721,
                                                     1.5154084e-05,
                                                     -2.5790078e-06,
                                                     0.0,
                                                     0.0,
                                                     0.0,
                                                     0.0,
                                                     0.0,
                                                     0.0,
                                                     0.0};

// Entries are signed, so a single basis spectrum is not a reflectance by itself.
// nxoColorToSpectrumBasis forms 0.01 times the weighted sum of the three basis spectra, band by
// band, so the result is linear in the colour's X, Y and Z.
const double nxoXYZBasisX[nxoSpectrumBands] = {
    0.4722,  0.4331,  0.3658,  0.3976,  0.4337, 0.3906,  0.3104, 0.1657,  -0.0092, -0.2009, -0.3593, -0.5007,
    -0.6829, -0.9024, -1.0217, -0.9794, -0.866, -0.7532, -0.662, -0.6022, -0.5022, 0.0565,  1.3746,  2.5251,
    3.1437,  3.4019,  3.5085,  3.5569,  3.5791, 3.582,   3.5951, 3.6051,  3.6188,  3.6272,  3.6223,  3.6305};

const double nxoXYZBasisY[nxoSpectrumBands] = {
    -0.353,  -0.3305, -0.2936, -0.3613, -0.4236, -0.4054, -0.3485, -0.2179, -0.0382, 0.1542,  0.3137,  0.5136,
    0.9026,  1.4608,  1.8426,  1.9262,  1.885,   1.8207,  1.7586,  1.7186,  1.6295,  1.1042,  -0.142,  -1.2308,
    -1.8138, -2.0568, -2.1529, -2.1965, -2.2172, -2.2227, -2.2347, -2.2425, -2.2519, -2.2564, -2.2541, -2.2624};

const double nxoXYZBasisZ[nxoSpectrumBands] = {
    0.1058,  0.1997,  0.3495,  0.704,  0.9187, 1.0742,  1.2455,  1.3435,  1.3427,  1.3236,  1.2754,  1.1848,
    0.9983,  0.7155,  0.4388,  0.2103, 0.0115, -0.1743, -0.3318, -0.4221, -0.4529, -0.4033, -0.2545, -0.1202,
    -0.0468, -0.0161, -0.0044, 0.01,   0.0311, 0.0446,  0.0423,  0.0323,  0.0146,  0.0028,  0.0105,  0.0405};

// Each filter keeps its shape's profile scaled to sum to 1. For example, the red filter's 600 nm
// band is 100/418 ≈ 0.239.
const std::array<double, nxoSpectrumBands> nxoDensityFilterRed = normalised(redShape);
const std::array<double, nxoSpectrumBands> nxoDensityFilterGreen = normalised(greenShape);
const std::array<double, nxoSpectrumBands> nxoDensityFilterBlue = normalised(blueShape);
const std::array<double, nxoSpectrumBands> nxoDensityFilterVisual = normalised(visualShape);
