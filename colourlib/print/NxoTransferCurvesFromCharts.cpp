/*
 * Builds type-1 transfer curves from a pair of test charts: a device set of channel values and a
 * measured set of the colours printed from them, read as Lab when spectral. The colour at any
 * device value is predicted by neighbour interpolation between the two charts.
 * nxoTransferCurvesFromRamps turns each channel's ramp into a table of normalised XYZ sums.
 * nxoTransferCurvesPerceptual turns each ramp into a tidied, normalised table of Lab distances.
 * Both builders fill a RampCurves record aside and copy it into the caller's set only after every
 * channel has succeeded, so a failure leaves that set as it was.
 */
#include "print/NxoTransferCurvesFromCharts.h"

#include "charts/NxoChartAnalysis.h"
#include "colour/NxoColourDifference.h"
#include "foundation/numerics/NxoCurveSmoothing.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoVector.h"
#include "print/NxoCurveShapes.h"
#include "print/NxoNeighbourInterpolation.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int kRampPoints = 51;

// Checks the arguments every ramp builder shares and reads the measured set
// as colours; the device set's channel count.
NxoErr prepareRampBuilder(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                          const NxoTransferCurves* curves, NxoMeasuredColours* measured, int* channels)
{
    if (!deviceSet || !measuredSet || !curves)
        return nxoErrBadArgument;
    *channels = nxoChannelCount(deviceSet->signature());
    if (*channels < 1 || *channels > nxoTransferMaxChannels)
        return nxoErrBadArgument;
    return measured->init(measuredSet);
}

// A type-1 set of 51-point tables, built aside and handed over when whole.
class RampCurves {
public:
    explicit RampCurves(int channels)
        : built_(new (std::nothrow) NxoTransferCurves())
    {
        if (built_)
            nxoTransferCurvesSet(built_.get(), nxoTransferTable, channels, nullptr);
    }
    bool ok() const { return built_ != nullptr; }
    NxoErr write(int channel, const double* x, const double* y)
    {
        return nxoTransferCurvesSetTable(built_.get(), channel, kRampPoints, x, y);
    }
    // The caller's block is released before the plain copy overwrites the whole record. The built
    // record starts zeroed and is never given a block, so no block ends up owned twice.
    void handTo(NxoTransferCurves* curves)
    {
        nxoTransferCurvesDispose(curves);
        *curves = *built_;
    }

private:
    std::unique_ptr<NxoTransferCurves> built_;
};

// p0 is the colour with every channel at its minimum, and p1 is the same colour with channel k at
// its maximum. d is the Lab distance between them.
NxoErr rampDistanceCurve(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet, int k,
                         int n, double* x, double* y, bool blend)
{
    if (!deviceSet || !measuredSet || !x || !y || n < 2)
        return nxoErrBadArgument;
    const NxoSignature signature = deviceSet->signature();
    const int channels = nxoChannelCount(signature);
    if (k < 0 || k >= channels || channels > nxoTransferMaxChannels)
        return nxoErrBadArgument;
    NxoMeasuredColours measured;
    NxoErr err = measured.init(measuredSet);
    if (err != nxoNoErr)
        return err;

    const double lo = nxoChannelMinimum(signature, k);
    const double hi = nxoChannelMaximum(signature, k);
    double device[nxoTransferMaxChannels];
    for (int c = 0; c < channels; ++c)
        device[c] = nxoChannelMinimum(signature, c);
    NxoColorValues p0{}, p1{}, p{};
    err = nxoPredictChartColour(deviceSet, measured.set(), device, nxoSigLab, &p0);
    device[k] = hi;
    if (err == nxoNoErr)
        err = nxoPredictChartColour(deviceSet, measured.set(), device, nxoSigLab, &p1);
    if (err != nxoNoErr)
        return err;
    const double d = nxoDistance3(p0.v, p1.v);
    double d1First = 0.0;
    for (int j = 0; j < n; ++j) {
        x[j] = lo + j * (hi - lo) / (n - 1);
        device[k] = x[j];
        err = nxoPredictChartColour(deviceSet, measured.set(), device, nxoSigLab, &p);
        if (err != nxoNoErr)
            return err;
        // Each point is placed on the p0-to-p1 scale by its share of the distances to both ends.
        // With d 60, d0 20 and d1 40, y = 60 * 20 / 60 = 20. A point on the straight path between
        // the ends gets y = d0.
        const double d0 = nxoDistance3(p.v, p0.v);
        const double d1 = nxoDistance3(p.v, p1.v);
        // Both ends of a channel that changes nothing coincide with every point.
        y[j] = d0 + d1 > 0.0 ? d * d0 / (d0 + d1) : 0.0;
        if (j == 0)
            d1First = d1;
    }
    // Pulls points 1 and 2 toward the line d1First * x / hi, with weights 2/3 and 1/3 on that
    // line. At j 3 the weight is 0, so that point is unchanged. d1First is the distance from the
    // first ramp point to p1.
    if (blend && d1First > 0.0 && hi != 0.0)
        for (int j = 1; j <= 3 && j < n; ++j) {
            const double f = 1.0 - j / 3.0;
            y[j] = d1First * (f * x[j] / hi + (1.0 - f) * y[j] / d1First);
        }
    return nxoNoErr;
}

} // namespace

// A set that is not spectral is used as given and must outlive this object. A spectral set is
// converted to Lab and held here until the next init. Any failure leaves set_ null.
NxoErr NxoMeasuredColours::init(const TestChartDataInterface* measured)
{
    converted_.reset();
    set_ = nullptr;
    if (!measured)
        return nxoErrBadArgument;
    if (measured->signature() != nxoSigSpectrum) {
        set_ = measured;
        return nxoNoErr;
    }
    converted_.reset(nxoConvertSpectralChartData(measured, nullptr, nullptr, nxoSigLab));
    if (!converted_)
        return nxoErrNoMemory;
    set_ = converted_.get();
    return nxoNoErr;
}

// The interpolated colour comes back in the measured set's own space and is then converted to the
// requested signature. out is written only when both steps succeed.
NxoErr nxoPredictChartColour(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                             const double* device, NxoSignature signature, NxoColorValues* out)
{
    if (!deviceSet || !measuredSet || !device || !out)
        return nxoErrBadArgument;
    const int channels = nxoChannelCount(deviceSet->signature());
    if (channels < 1 || channels > 16)
        return nxoErrBadArgument;
    NxoColorValues query{};
    std::copy(device, device + channels, query.v);
    NxoColorValues measured{};
    const NxoErr err = nxoNeighbourInterpolateSimple(deviceSet, measuredSet, &query, &measured);
    if (err != nxoNoErr)
        return err;
    return nxoConvertColor(measuredSet->signature(), measured, signature, out);
}

NxoErr nxoPredictedXYZSum(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                          const double* device, double* out)
{
    if (!out)
        return nxoErrBadArgument;
    NxoColorValues xyz{};
    const NxoErr err = nxoPredictChartColour(deviceSet, measuredSet, device, nxoSigXYZ, &xyz);
    if (err == nxoNoErr)
        *out = nxoVecSum(3, xyz.v);
    return err;
}

// step spreads minimum over the range: with n 51 and minimum 0.01 it is 0.0002. After both ends
// are clamped into lo..hi, the loop walks inwards from both ends. It raises front values to their
// left neighbour plus step and lowers back values to their right neighbour minus step. For odd n
// the middle value is left alone, and n below 4 only has its ends clamped.
NxoErr nxoEnforceMinStepRange(double* v, int n, double lo, double hi, double minimum)
{
    if (!v || n < 1)
        return nxoErrBadArgument;
    const double step = n > 1 ? minimum / (n - 1) : 0.0;
    v[0] = std::max(v[0], lo);
    v[n - 1] = std::min(v[n - 1], hi);
    for (int i = 1; i <= n / 2 - 1; ++i) {
        v[i] = std::max(v[i], v[i - 1] + step);
        v[n - 1 - i] = std::min(v[n - 1 - i], v[n - i] - step);
    }
    return nxoNoErr;
}

NxoErr nxoTransferCurvesFromRamps(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                                  NxoTransferCurves* curves)
{
    int channels = 0;
    NxoMeasuredColours measured;
    NxoErr err = prepareRampBuilder(deviceSet, measuredSet, curves, &measured, &channels);
    if (err != nxoNoErr)
        return err;
    const bool rgb = deviceSet->signature() == nxoSigRGB;
    const double fullScale = rgb ? 255.0 : 100.0;

    double device[nxoTransferMaxChannels] = {};
    double s0 = 0.0;
    // s0 is the XYZ sum with every channel at 0. Each channel's ramp is predicted with the others
    // held at 0, which is why device[c] is reset after each channel.
    err = nxoPredictedXYZSum(deviceSet, measured.set(), device, &s0);
    if (err != nxoNoErr)
        return err;
    RampCurves built(channels);
    if (!built.ok())
        return nxoErrNoMemory;
    for (int c = 0; c < channels; ++c) {
        double s1 = 0.0;
        device[c] = fullScale;
        err = nxoPredictedXYZSum(deviceSet, measured.set(), device, &s1);
        if (err != nxoNoErr)
            return err;
        // Equal sums would make the mapping of sums onto 0..1 divide by zero, so such a channel is
        // refused.
        if (s1 == s0)
            return nxoErrBadArgument;
        double x[kRampPoints], y[kRampPoints];
        for (int j = 0; j < kRampPoints; ++j) {
            const double e = j / double(kRampPoints - 1);
            x[j] = nxoBendCurve(e, rgb ? -0.13 : 0.13);
            double sum = 0.0;
            device[c] = e * fullScale;
            err = nxoPredictedXYZSum(deviceSet, measured.set(), device, &sum);
            if (err != nxoNoErr)
                return err;
            // The device is driven at e while x holds the bent e. y maps the sum from s0..s1 onto
            // 0..1 and is clamped: with s0 10, s1 90 and a sum of 50, y is 0.5.
            y[j] = std::clamp(nxoLerp(s0, 0.0, s1, 1.0, sum), 0.0, 1.0);
        }
        device[c] = 0.0;
        nxoEnforceMinStepRange(x, kRampPoints, 0.0, 1.0, 0.01);
        nxoEnforceMinStepRange(y, kRampPoints, 0.0, 1.0, 0.01);
        err = built.write(c, x, y);
        if (err != nxoNoErr)
            return err;
    }
    built.handTo(curves);
    return nxoNoErr;
}

NxoErr nxoRampDistanceCurve(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet, int k,
                            int n, double* x, double* y)
{
    return rampDistanceCurve(deviceSet, measuredSet, k, n, x, y, true);
}

NxoErr nxoRampDistanceCurvePlain(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                                 int k, int n, double* x, double* y)
{
    return rampDistanceCurve(deviceSet, measuredSet, k, n, x, y, false);
}

// The minimum-step pass sees only the n - 2 inner points, so both ends are left for the
// normalisation that follows in nxoTransferCurvesPerceptual.
NxoErr nxoTidyRampCurve(int n, double* y)
{
    NxoErr err = nxoLimitDeviation(n, y, 0.1);
    if (err == nxoNoErr)
        err = nxoSortPairs(n, y, nullptr);
    if (err == nxoNoErr)
        err = nxoEnforceMinStep(n - 2, y + 1, 0.3, 0.1);
    return err;
}

NxoErr nxoTransferCurvesPerceptual(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                                   NxoTransferCurves* curves)
{
    int channels = 0;
    NxoMeasuredColours measured;
    NxoErr err = prepareRampBuilder(deviceSet, measuredSet, curves, &measured, &channels);
    if (err != nxoNoErr)
        return err;
    RampCurves built(channels);
    if (!built.ok())
        return nxoErrNoMemory;
    // For each channel: the blended distance curve, pairs sorted, y tidied, then both columns
    // normalised at their ends. The first error returns before handTo, so the caller's set is
    // unchanged.
    for (int c = 0; c < channels; ++c) {
        double x[kRampPoints], y[kRampPoints];
        err = nxoRampDistanceCurve(deviceSet, measured.set(), c, kRampPoints, x, y);
        if (err == nxoNoErr)
            err = nxoSortPairs(kRampPoints, x, y);
        if (err == nxoNoErr)
            err = nxoTidyRampCurve(kRampPoints, y);
        if (err == nxoNoErr)
            err = nxoNormalizeEnds(kRampPoints, x);
        if (err == nxoNoErr)
            err = nxoNormalizeEnds(kRampPoints, y);
        if (err == nxoNoErr)
            err = built.write(c, x, y);
        if (err != nxoNoErr)
            return err;
    }
    built.handTo(curves);
    curves->origin = 0;
    return nxoNoErr;
}

// Patches are removed one at a time from the front. An n of 0 or less removes none. A failing
// removal returns at once, and the patches removed before it stay removed.
NxoErr nxoDropFirstPatches(TestChartDataInterface* set, int n)
{
    if (!set)
        return nxoErrBadArgument;
    for (int i = 0; i < n; ++i) {
        const NxoErr err = set->removeAt(0);
        if (err != nxoNoErr)
            return err;
    }
    return set->setCount(set->count());
}
