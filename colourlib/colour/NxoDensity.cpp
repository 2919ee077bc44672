/*
 * Converts between reflectance spectra and densities. A band's density is -log10 R, capped at 4.
 * The red, green, blue and visual densities are filter-weighted sums of those band densities.
 * Colours reach density through a basis spectrum from nxoColorToSpectrumBasis. The way back builds
 * a spectral density from four densities with the DensityModel curves, turns it into reflectance
 * with 10^-d and converts that to the requested signature. The model is built once, on the first
 * call to densityModel, from the default filter set.
 */
#include "colour/NxoDensity.h"

#include "colour/NxoColourErrors.h"
#include "colour/NxoSpectral.h"
#include "colour/NxoSpectralData.h"
#include "colour/NxoSpectralReconstruction.h"
#include "foundation/numerics/NxoMatrix.h"

#include <cmath>

// nxoSpectrumToDensity falls back to this set when given null filters, and DensityModel derives
// its curves from it.
const NxoDensityFilterSet nxoDefaultDensityFilters = {nxoDensityFilterRed.data(), nxoDensityFilterGreen.data(),
                                                      nxoDensityFilterBlue.data(), nxoDensityFilterVisual.data()};

namespace {

// Reflectances below smallestReflectance map to this density instead of -log10 R. So zero or
// negative reflectance gives a finite 4 rather than an infinity or NaN.
constexpr double largestDensity = 4.0;
constexpr double smallestReflectance = 0.0001;

// The density model's curves P_R, P_G, P_B, P_V: the dual basis of the
// default filters of least norm, P = F^T (F F^T)^-1, so that filter k
// weighted over P_m gives 1 for k = m and 0 otherwise.
struct DensityModel {
    double curves[4][nxoSpectrumBands];

    DensityModel()
    {
        const double* filters[4] = {nxoDefaultDensityFilters.red, nxoDefaultDensityFilters.green,
                                    nxoDefaultDensityFilters.blue, nxoDefaultDensityFilters.visual};
        // Row-major 4x4 Gram matrix F F^T: entry (j, k) is the dot product of filters j and k over
        // all bands.
        double gram[16];
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) {
                double sum = 0.0;
                for (int i = 0; i < nxoSpectrumBands; ++i)
                    sum += filters[j][i] * filters[k][i];
                gram[4 * j + k] = sum;
            }
        // The four filters are independent, so the Gram matrix is regular.
        double inverse[16];
        nxoMatInvertGaussJordan(4, gram, inverse);
        for (int m = 0; m < 4; ++m)
            for (int i = 0; i < nxoSpectrumBands; ++i) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                    sum += filters[k][i] * inverse[4 * k + m];
                curves[m][i] = sum;
            }
    }
};

const DensityModel& densityModel()
{
    // A function-local static, so the 4x4 inversion runs on the first call only and every later
    // call returns the same curves.
    static const DensityModel model;
    return model;
}

double bandDensity(double reflectance)
{
    // Example: R = 0.5 gives 0.301, R = 0.00005 gives 4, and R = 0 also gives 4.
    return reflectance < smallestReflectance ? largestDensity : -std::log10(reflectance);
}

} // namespace

NxoErr nxoReflectanceToDensitySpectrum(const double* reflectance, double* out)
{
    if (!reflectance || !out)
        return nxoErrColorArgument;
    for (int i = 0; i < nxoSpectrumBands; ++i)
        out[i] = bandDensity(reflectance[i]);
    return nxoNoErr;
}

NxoErr nxoDensityToReflectanceSpectrum(const double* densities, double* out)
{
    if (!densities || !out)
        return nxoErrColorArgument;
    for (int i = 0; i < nxoSpectrumBands; ++i)
        out[i] = std::pow(10.0, -densities[i]);
    return nxoNoErr;
}

NxoErr nxoSpectrumToDensity(const double* reflectance, const NxoDensityFilterSet* filters, double* out)
{
    if (!reflectance || !out)
        return nxoErrColorArgument;
    // Only reflectance and out are checked for null. The four pointers of the chosen set are read
    // as they stand.
    const NxoDensityFilterSet& set = filters ? *filters : nxoDefaultDensityFilters;
    const double* channels[4] = {set.red, set.green, set.blue, set.visual};
    double densities[4] = {0.0, 0.0, 0.0, 0.0};
    // Each density is the plain dot product of its filter with the band densities; no
    // normalisation happens here. The sums go into a local array and are written to out only at
    // the end.
    for (int i = 0; i < nxoSpectrumBands; ++i) {
        const double d = bandDensity(reflectance[i]);
        for (int k = 0; k < 4; ++k)
            densities[k] += channels[k][i] * d;
    }
    for (int k = 0; k < 4; ++k)
        out[k] = densities[k];
    return nxoNoErr;
}

NxoErr nxoColorToDensity(NxoSignature signature, const double* colour, const NxoDensityFilterSet* filters, double* out)
{
    double spectrum[nxoSpectrumBands];
    const NxoErr err = nxoColorToSpectrumBasis(signature, colour, spectrum);
    if (err != nxoNoErr)
        return err;
    return nxoSpectrumToDensity(spectrum, filters, out);
}

NxoErr nxoDensityModelSpectrum(double dr, double dg, double db, double dv, double* out)
{
    if (!out)
        return nxoErrColorArgument;
    const DensityModel& model = densityModel();
    for (int i = 0; i < nxoSpectrumBands; ++i)
        out[i] = dr * model.curves[0][i] + dg * model.curves[1][i] + db * model.curves[2][i] + dv * model.curves[3][i];
    return nxoNoErr;
}

NxoErr nxoDensityToColor(double dr, double dg, double db, double dv, NxoSignature signature, double* out)
{
    double spectrum[nxoSpectrumBands];
    NxoErr err = nxoDensityModelSpectrum(dr, dg, db, dv, spectrum);
    if (err == nxoNoErr)
        err = nxoDensityToReflectanceSpectrum(spectrum, spectrum);
    if (err == nxoNoErr)
        err = nxoSpectrumToColorUnder(spectrum, nullptr, nullptr, signature, out);
    return err;
}
