/*
 * Builds a Neugebauer printer model from a chart. build estimates each ink's solid and the paper
 * by neighbour interpolation over the chart, turns them into relative values, and stores all 2^n
 * overprints in a data set the model owns. predict weights those overprints by Demichel products
 * of dot-gained coverages and turns the sum back into the measured signature. predictColour also
 * converts a spectral prediction to the PCS. The constructor runs build once and releases the
 * overprints on any failure, so later calls see either a complete set or none.
 */
#include "print/NxoNeugebauerModel.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSpectral.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoVector.h"
#include "print/NxoCurveShapes.h"
#include "print/NxoNeighbourInterpolation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double overprintMin = 1e-6;
constexpr double overprintMax = 10.0;
// Upper bound of floor_, which is otherwise the smallest relative component among the ink solids.
constexpr double largestFloor = 0.005;
// Every ink after the first in an overprint counts with this exponent.
constexpr double trappingExponent = 0.75;

} // namespace

// setCount(0) leaves no patch counted while keeping the capacity given to nxoCreateChartData; a
// null result from that call is passed straight back.
TestChartDataImplementation* nxoCreateEmptyChartData(NxoSignature signature, int capacity)
{
    TestChartDataImplementation* set = nxoCreateChartData(signature, capacity, 0);
    if (set)
        set->setCount(0);
    return set;
}

NxoNeugebauerModel::NxoNeugebauerModel(const TestChartDataInterface* deviceSet,
                                       const TestChartDataInterface* measuredSet, NxoSignature pcsSignature)
    : pcsSignature_(pcsSignature ? pcsSignature : nxoSigLab)
{
    // build can fail after the overprint set has been partly filled; releasing it here makes every
    // prediction answer bad-argument instead of reading it.
    buildError_ = build(deviceSet, measuredSet);
    if (buildError_ != nxoNoErr)
        release();
}

NxoNeugebauerModel::~NxoNeugebauerModel()
{
    release();
}

void NxoNeugebauerModel::release()
{
    // nxoReleaseChartData takes an interface pointer by address, so the implementation pointer is
    // first copied into a local of that type; the member is then nulled so isSpectral and predict
    // see no overprints.
    TestChartDataInterface* set = overprints_;
    nxoReleaseChartData(&set);
    overprints_ = nullptr;
}

bool NxoNeugebauerModel::isSpectral() const
{
    return overprints_ && overprints_->signature() == nxoSigSpectrum;
}

NxoErr NxoNeugebauerModel::relativeValue(const double* measured, double* out) const
{
    // Spectra are kept band for band. Colorimetric values become XYZ divided component-wise by the
    // D50 white, so a paper equal to D50 gives 1, 1, 1.
    if (measuredSignature_ == nxoSigSpectrum) {
        std::copy(measured, measured + nxoSpectrumBands, out);
        return nxoNoErr;
    }
    double xyz[3];
    const NxoErr err = nxoConvertColorimetric(measuredSignature_, measured, nxoSigXYZ, xyz);
    if (err != nxoNoErr)
        return err;
    nxoVecDiv(3, xyz, nxoWhiteD50, out);
    return nxoNoErr;
}

NxoErr NxoNeugebauerModel::build(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet)
{
    if (!deviceSet || !measuredSet || deviceSet->checkKind() != nxoNoErr || measuredSet->checkKind() != nxoNoErr)
        return nxoErrBadArgument;
    measuredSignature_ = measuredSet->signature();
    channelCount_ = nxoChannelCount(deviceSet->signature());
    const bool spectral = measuredSignature_ == nxoSigSpectrum;
    componentCount_ = spectral ? nxoSpectrumBands : 3;
    if (channelCount_ < 1 || channelCount_ > nxoNeugebauerMaxChannels)
        return nxoErrBadArgument;
    if (!spectral && !nxoIsColorimetricSignature(measuredSignature_))
        return nxoErrBadArgument;
    const int n = channelCount_, components = componentCount_;

    // Primaries: each ink alone at 100 %, then the paper; relative values.
    // A chart that gives no paper estimate has a paper of all 1.
    double primaries[nxoNeugebauerMaxChannels + 1][nxoSpectrumBands];
    // The break below relies on this prefill: a failed paper estimate leaves these 1s as the paper
    // row.
    std::fill(primaries[n], primaries[n] + components, 1.0);
    for (int i = 0; i <= n; ++i) {
        NxoColorValues device{};
        if (i < n)
            device.v[i] = 100.0;
        double measured[nxoSpectrumBands] = {};
        NxoColorValues record{};
        // Spectral measurements are interpolated straight into measured; colorimetric ones go
        // through record, and only its first three values are copied.
        const NxoErr err = spectral ? nxoNeighbourInterpolateAnySimple(deviceSet, measuredSet, &device, measured)
                                    : nxoNeighbourInterpolateSimple(deviceSet, measuredSet, &device, &record);
        // Only the paper (i == n, every channel 0) may fail to interpolate; a failed ink solid
        // aborts the build with its code.
        if (err != nxoNoErr && i == n)
            break;
        if (err != nxoNoErr)
            return err;
        if (!spectral)
            std::copy(record.v, record.v + 3, measured);
        const NxoErr relative = relativeValue(measured, primaries[i]);
        if (relative != nxoNoErr)
            return relative;
    }
    double* paper = primaries[n];
    nxoVecClamp(components, paper, overprintMin, overprintMax, paper);

    // floor_ is the smallest component of any ink solid, capped at 0.005. Subtracting it leaves
    // every ink term non-negative, so the fractional power below is defined; predict adds it back.
    floor_ = largestFloor;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < components; ++c)
            floor_ = std::min(floor_, primaries[i][c]);
    double paperLessFloor[nxoSpectrumBands];
    for (int c = 0; c < components; ++c)
        paperLessFloor[c] = paper[c] - floor_;

    overprints_ = nxoCreateChartData(measuredSignature_, 1 << n, 0);
    if (!overprints_)
        return nxoErrNoMemory;
    // Bit i of k means ink i prints in overprint k. The lowest-numbered ink counts fully and each
    // later one with exponent 0.75. For two inks, k = 3 gives (I0 − f)(I1 − f)^0.75 / (P − f); k =
    // 1 gives I0 − f, so predict reproduces the solid; k = 0 gives P − f.
    for (int k = 0; k < (1 << n); ++k) {
        double v[nxoSpectrumBands], p[nxoSpectrumBands];
        std::copy(paperLessFloor, paperLessFloor + components, v);
        double exponent = 1.0;
        for (int i = 0; i < n; ++i) {
            if (!(k & (1 << i)))
                continue;
            for (int c = 0; c < components; ++c) {
                p[c] = primaries[i][c] - floor_;
                if (exponent < 1.0)
                    p[c] = std::pow(p[c], exponent);
            }
            nxoVecDiv(components, p, paperLessFloor, p);
            nxoVecMul(components, v, p, v);
            exponent = trappingExponent;
        }
        nxoVecClamp(components, v, overprintMin, overprintMax, v);
        // Patch k holds overprint k; predict reads values_ at k · components and depends on this
        // layout.
        const NxoErr err = overprints_->setValuesAny(std::int16_t(k), v);
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

NxoErr NxoNeugebauerModel::predict(const NxoColorValues& device, double* out) const
{
    if (!overprints_ || !out)
        return nxoErrBadArgument;
    const int n = channelCount_, components = componentCount_;
    double coverage[nxoNeugebauerMaxChannels];
    // Coverage is the nominal percentage as a fraction, bent by the fixed dot-gain curve.
    for (int i = 0; i < n; ++i)
        coverage[i] = nxoBendCurve(device.v[i] / 100.0, nxoNeugebauerDotGain);
    std::fill(out, out + components, 0.0);
    const double* block = overprints_->values_;
    // Overprint k is weighted by the coverage of each printing ink and by one minus the coverage
    // of each absent ink. For two inks at 0.5 and 0.2, k = 0, 1, 2 and 3 get 0.4, 0.4, 0.1 and
    // 0.1. The inner loop stops once w is 0, so a channel at exactly 0 or full coverage skips half
    // the overprints.
    for (int k = 0; k < (1 << n); ++k) {
        double w = 1.0;
        for (int i = 0; i < n && w > 0.0; ++i)
            w *= (k & (1 << i)) ? coverage[i] : 1.0 - coverage[i];
        if (w > 0.0)
            nxoVecLinComb(components, 1.0, out, w, block + std::size_t(k) * components, out);
    }
    // For coverages from 0 to 1 these weights sum to 1, so adding floor_ once undoes the
    // subtraction made in build.
    for (int c = 0; c < components; ++c)
        out[c] += floor_;
    if (measuredSignature_ == nxoSigSpectrum)
        return nxoNoErr;
    // Multiplying by the D50 white reverses relativeValue before the in-place conversion from XYZ
    // back to the measured signature.
    nxoVecMul(3, out, nxoWhiteD50, out);
    return nxoConvertColorimetric(nxoSigXYZ, out, measuredSignature_, out);
}

NxoErr NxoNeugebauerModel::predictColour(const NxoColorValues& device, NxoColorValues* out, double* spectrum) const
{
    if (!overprints_ || !out)
        return nxoErrBadArgument;
    // A colorimetric prediction goes straight into the cleared out, so components past the third
    // stay 0 and spectrum is left untouched.
    if (!isSpectral()) {
        *out = NxoColorValues{};
        return predict(device, out->v);
    }
    double local[nxoSpectrumBands];
    // A caller's spectrum must hold nxoSpectrumBands values, because predict writes a whole
    // spectrum there.
    double* buffer = spectrum ? spectrum : local;
    const NxoErr err = predict(device, buffer);
    if (err != nxoNoErr)
        return err;
    return nxoSpectrumToColor(buffer, pcsSignature_, out);
}
