/*
 * Produces a 36-band spectrum for a colour given in a colorimetric signature, by three independent
 * routes. Each route first converts the colour to XYZ through nxoConvertColorimetric and returns
 * that call's error unchanged. The basis route mixes the three fixed basis spectra. The block
 * route needs nxoBlockPrimaries called first; that call fills the primaries and the inverse matrix
 * that nxoColorToSpectrumBlocks then reads. The nearest-four route fits an exact affine model
 * through four table samples, chosen by squared XYZ distance.
 */
#include "colour/NxoSpectralReconstruction.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSpectral.h"
#include "colour/NxoSpectralData.h"
#include "foundation/numerics/NxoMatrix.h"
#include "foundation/numerics/NxoNumericConstants.h"

#include <algorithm>

namespace {

// Four points are needed because the affine model has four unknowns per band: a, b, c and d.
constexpr int sampleCount = 4;

// The block primaries: red from 580 nm (half) and 590 nm up, green from
// 490 nm (half) to 580 nm (half), blue up to 480 nm and half at 490 nm.
double blockValue(int primary, int band)
{
    const int nm = nxoSpectrumFirstNm + nxoSpectrumStepNm * band;
    switch (primary) {
    case 0:
        return nm == 580 ? 0.5 : nm >= 590 ? 1.0 : 0.0;
    case 1:
        return nm == 490 || nm == 580 ? 0.5 : nm >= 500 && nm <= 570 ? 1.0 : 0.0;
    default:
        return nm <= 480 ? 1.0 : nm == 490 ? 0.5 : 0.0;
    }
}

} // namespace

NxoErr nxoColorToSpectrumBasis(NxoSignature signature, const double* colour, double* out)
{
    if (!colour || !out)
        return nxoErrBadArgument;
    double xyz[3];
    const NxoErr err = nxoConvertColorimetric(signature, colour, nxoSigXYZ, xyz);
    if (err != nxoNoErr)
        return err;
    for (int i = 0; i < nxoSpectrumBands; ++i)
        out[i] = 0.01 * (nxoXYZBasisX[i] * xyz[0] + nxoXYZBasisY[i] * xyz[1] + nxoXYZBasisZ[i] * xyz[2]);
    return nxoNoErr;
}

NxoErr nxoBlockPrimaries(double* spectra, double* matrix)
{
    if (!spectra || !matrix)
        return nxoErrBadArgument;
    NxoErr result = nxoNoErr;
    double columns[9];
    // Each primary fills its own 36-double slice of spectra, in red, green, blue order. columns[3
    // k + p] holds component k of primary p, so the primaries' XYZ are the matrix columns. Its
    // inverse therefore maps XYZ to primary weights.
    for (int p = 0; p < 3; ++p) {
        double* spectrum = spectra + nxoSpectrumBands * p;
        for (int i = 0; i < nxoSpectrumBands; ++i)
            spectrum[i] = blockValue(p, i);
        NxoColorValues xyz;
        // The primary is converted under D50 with the default weights. Only the first failing code
        // is kept, but all three primaries are still filled and the matrix is still inverted.
        const NxoErr err = nxoSpectrumToColor(spectrum, nxoSigXYZ, &xyz);
        if (result == nxoNoErr)
            result = err;
        for (int k = 0; k < 3; ++k)
            columns[3 * k + p] = xyz.v[k];
    }
    const NxoErr inverted = nxoMatInvertGaussJordan(3, columns, matrix);
    // A conversion error takes precedence over an inversion error.
    return result != nxoNoErr ? result : inverted;
}

NxoErr nxoColorToSpectrumBlocks(NxoSignature signature, const double* colour, const double* spectra,
                                const double* matrix, double* out)
{
    if (!colour || !spectra || !matrix || !out)
        return nxoErrBadArgument;
    double xyz[3];
    const NxoErr err = nxoConvertColorimetric(signature, colour, nxoSigXYZ, xyz);
    if (err != nxoNoErr)
        return err;
    double w[3];
    for (int p = 0; p < 3; ++p)
        w[p] = matrix[3 * p] * xyz[0] + matrix[3 * p + 1] * xyz[1] + matrix[3 * p + 2] * xyz[2];
    for (int i = 0; i < nxoSpectrumBands; ++i)
        out[i] = w[0] * spectra[i] + w[1] * spectra[nxoSpectrumBands + i] + w[2] * spectra[2 * nxoSpectrumBands + i];
    return nxoNoErr;
}

NxoErr nxoColorToSpectrumNearest4(NxoSignature signature, const double* colour, const double* samples,
                                  const double* sampleXYZ, int n, double* out)
{
    // With fewer than four samples the model cannot be fitted.
    if (!colour || !samples || !sampleXYZ || !out || n < sampleCount)
        return nxoErrBadArgument;
    double xyz[3];
    NxoErr err = nxoConvertColorimetric(signature, colour, nxoSigXYZ, xyz);
    if (err != nxoNoErr)
        return err;

    // Four slots, each replaced in turn by a nearer sample than the farthest
    // kept one (the first slot wins among equally far ones).
    double distance[sampleCount];
    int index[sampleCount] = {0, 0, 0, 0};
    // Every slot starts infinitely far, so the first four samples always fill the slots. Because
    // the test below is strict, a sample exactly as far as the farthest kept one does not replace
    // it.
    std::fill(distance, distance + sampleCount, nxoInfinity);
    int farthest = 0;
    for (int s = 0; s < n; ++s) {
        const double* p = sampleXYZ + 3 * s;
        const double dx = p[0] - xyz[0], dy = p[1] - xyz[1], dz = p[2] - xyz[2];
        const double d = dx * dx + dy * dy + dz * dz;
        if (d < distance[farthest]) {
            distance[farthest] = d;
            index[farthest] = s;
            farthest = 0;
            for (int k = 1; k < sampleCount; ++k)
                if (distance[k] > distance[farthest])
                    farthest = k;
        }
    }

    // Each row is [X Y Z 1] of a chosen sample. Solving rows times [a b c d] equal to the four
    // samples' values in a band gives that band's model. Any failure to invert is reported as
    // nxoErrSingularMatrix.
    double rows[16];
    for (int k = 0; k < sampleCount; ++k) {
        const double* p = sampleXYZ + 3 * index[k];
        rows[4 * k] = p[0];
        rows[4 * k + 1] = p[1];
        rows[4 * k + 2] = p[2];
        rows[4 * k + 3] = 1.0;
    }
    double inverse[16];
    err = nxoMatInvertGaussJordan(sampleCount, rows, inverse);
    if (err != nxoNoErr)
        return nxoErrSingularMatrix;
    // The coefficients are the inverse times the four samples' values in band i. Since the fit is
    // exact, a colour whose XYZ equals a chosen sample's XYZ gets that sample's spectrum back.
    for (int i = 0; i < nxoSpectrumBands; ++i) {
        double coefficients[4] = {0.0, 0.0, 0.0, 0.0};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < sampleCount; ++k)
                coefficients[c] += inverse[4 * c + k] * samples[nxoSpectrumBands * index[k] + i];
        out[i] = coefficients[0] * xyz[0] + coefficients[1] * xyz[1] + coefficients[2] * xyz[2] + coefficients[3];
    }
    return nxoNoErr;
}
