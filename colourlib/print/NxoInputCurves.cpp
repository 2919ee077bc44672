/*
 * Estimates three device transfer curves from a device chart set and its measured counterpart of
 * equal patch count. nxoDeviceCurvesFromData picks the number of positions and one of three
 * estimators and copies the result out only when it is whole. The estimators are an inverse
 * primaries matrix with table lookup, a neutral-axis search through neighbour interpolation, and
 * windowed power-law regression on matrix-linearised values. Each writes m values at even
 * positions and shapes them with the NxoInputCurveShaping helpers. The grey-axis estimator with
 * residuals stores its gammas and inverse matrix in a file-scope model that nxoXYZToDeviceGlobal
 * reads; until then that model is the identity with gammas 1.
 */
#include "print/NxoInputCurves.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoCurveSmoothing.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoLeastSquares.h"
#include "foundation/numerics/NxoMatrix.h"
#include "print/NxoDisplayMatrixModel.h"
#include "print/NxoInputCurveShaping.h"
#include "print/NxoNeighbourInterpolation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// The D50 white, used to build neutral levels and to make XYZ white-relative.
const double* const W = nxoWhiteD50;

// The display model the grey-axis estimator leaves behind.
struct GlobalDisplayModel {
    double gammas[3] = {1.0, 1.0, 1.0};
    double inverse[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
GlobalDisplayModel globalModel;

NxoErr checkSets(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet)
{
    if (!deviceSet || !measuredSet)
        return nxoErrBadArgument;
    // Patches are paired by index, so the two counts must match.
    return deviceSet->count() == measuredSet->count() ? nxoNoErr : nxoErrInputCurveCounts;
}

// Patch i of both sets: device values 0..255 and the measured XYZ.
NxoErr readPair(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet, int i,
                double* device, double* xyz)
{
    NxoColorValues d{}, measured{};
    NxoErr err = deviceSet->getValues(std::int16_t(i), d.v);
    if (err == nxoNoErr)
        err = measuredSet->getValues(std::int16_t(i), measured.v);
    if (err == nxoNoErr)
        err = nxoConvertColorimetric(measuredSet->signature(), measured.v, nxoSigXYZ, xyz);
    // Only the first three device values are returned; they are copied even when a read or the
    // conversion failed.
    std::copy(d.v, d.v + 3, device);
    return err;
}

// Per channel arrays of n entries, sorted together by the device value.
struct ChannelSamples {
    std::vector<double> device, linear, weight;
    explicit ChannelSamples(int n)
        : device(n)
        , linear(n)
        , weight(n, 1.0)
    {
    }
    void sortByDevice()
    {
        std::vector<int> order(device.size());
        std::iota(order.begin(), order.end(), 0);
        // Stable, so patches with equal device values keep their input order, which decides what
        // the lookups and fits see.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return device[a] < device[b]; });
        auto apply = [&](std::vector<double>& v) {
            std::vector<double> sorted(v.size());
            for (std::size_t i = 0; i < v.size(); ++i)
                sorted[i] = v[order[i]];
            v.swap(sorted);
        };
        apply(device);
        apply(linear);
        apply(weight);
    }
};

// The last index i of 0..m-1 whose position t = i / (m - 1) passes the test, -1 for none.
template <typename Test>
int lastPosition(int m, Test test)
{
    // m must be at least 2. Since t rises with i, a test that holds up to some t yields the last
    // index at or below it.
    int last = -1;
    for (int i = 0; i < m; ++i)
        if (test(double(i) / (m - 1), i))
            last = i;
    return last;
}

// Replaces the curve before first and after last by a natural spline
// through up to 30 of its inner values and the ends (0, 0) and (1, 1).
void splineOutside(int m, double* y, int first, int last)
{
    std::vector<std::pair<double, double>> nodes{{0.0, 0.0}, {1.0, 1.0}};
    // Nodes are taken in pairs moving inward from both ends of first..last, at most 30 inner ones.
    // Indices 0 and m - 1 are excluded because the ends are fixed at (0, 0) and (1, 1).
    for (int k = 0; k < (last - first + 1) / 2 && nodes.size() < 32; ++k) {
        for (int index : {last - k, first + k})
            if (nodes.size() < 32 && index > 0 && index < m - 1)
                nodes.push_back({double(index) / (m - 1), y[index]});
    }
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(
        std::unique(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        nodes.end());
    std::vector<double> xs, ys, spline(m);
    for (const auto& node : nodes) {
        xs.push_back(node.first);
        ys.push_back(node.second);
    }
    // If the spline fails, the curve is left as it was.
    if (nxoSampleSplineEven(int(xs.size()), xs.data(), ys.data(), m, spline.data(), false) != nxoNoErr)
        return;
    // With first > last every index lies outside, so the whole curve becomes the spline; with no
    // inner nodes that is the line y = t.
    for (int i = 0; i < m; ++i)
        if (i < first || i > last)
            y[i] = spline[i];
}

} // namespace

NxoErr nxoDeviceCurvesFromData(NxoTransferCurves* curves, TestChartDataInterface* deviceSet,
                               TestChartDataInterface* measuredSet, double rampExponent, int mode, int smooth,
                               int residualFlag, int extendFlag, int localFlag, int q1, int q2, int q3, int q4,
                               const double* matrixOverride)
{
    if (!curves || !deviceSet || !measuredSet)
        return nxoErrBadArgument;
    // With mode set: 11 positions with smoothing, else 51. With mode 0: 51 with localFlag, else
    // 11.
    const int m = mode != 0 ? (smooth ? 11 : 51) : (localFlag ? 51 : 11);
    NxoTransferCurves estimated{};
    estimated.type = nxoTransferTable;
    estimated.channelCount = 3;
    for (int c = 0; c < 3; ++c) {
        estimated.table.pointCount[c] = std::int16_t(m);
        // x follows the ramp exponent, while every estimator computes y at the even positions i /
        // (m - 1).
        nxoRampPower(m, estimated.table.x[c], rampExponent);
    }
    double* y[3] = {estimated.table.y[0], estimated.table.y[1], estimated.table.y[2]};
    NxoErr err;
    // For the regression, localFlag is passed as tableFlag, and q1..q4 become extendFlag,
    // grayBalanceFlag, strongFlag and darkBlendFlag.
    if (mode != 0)
        err = nxoCurvesByGrayAxis(deviceSet, measuredSet, m, y[0], y[1], y[2], residualFlag, extendFlag);
    else if (localFlag)
        err = nxoCurvesByLocalRegression(deviceSet, measuredSet, m, y[0], y[1], y[2], localFlag, q1, q2, q3, q4,
                                         matrixOverride);
    else
        err = nxoCurvesByInverseMatrix(deviceSet, measuredSet, m, y[0], y[1], y[2]);
    // Smoothing refits each channel with the natural spline and replaces the table by
    // nxoTransferTablePoints even positions; it runs only for the ramp exponent 1.
    if (err == nxoNoErr && smooth && rampExponent == 1.0)
        err = nxoResampleCurvesSpline(&estimated, 0);
    // The caller's curves change only when the estimate is whole.
    if (err == nxoNoErr)
        *curves = estimated;
    return err;
}

NxoErr nxoDeviceModelSetupCurves(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                 NxoTransferCurves* curves, int mode, int smooth, int residualFlag, int extendFlag,
                                 int localFlag, int q1, int q2, int q3, int q4)
{
    // The even ramp, with no matrix override.
    return nxoDeviceCurvesFromData(curves, deviceSet, measuredSet, 1.0, mode, smooth, residualFlag, extendFlag,
                                   localFlag, q1, q2, q3, q4, nullptr);
}

NxoErr nxoCurvesByInverseMatrix(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, int m,
                                double* y0, double* y1, double* y2)
{
    NxoErr err = checkSets(deviceSet, measuredSet);
    if (err != nxoNoErr)
        return err;
    double inverse[9];
    // inverse turns measured XYZ into linear device values, as it is applied to each patch below.
    err = nxoEstimatePrimariesMatrix(deviceSet, measuredSet, nullptr, inverse);
    if (err != nxoNoErr)
        return err;
    const int count = deviceSet->count();
    const int n = count + 2;
    ChannelSamples channel[3] = {ChannelSamples(n), ChannelSamples(n), ChannelSamples(n)};
    for (auto& s : channel) {
        // Indices 0 and 1 hold the anchors (0, 0) and (1, 1); patch i goes to i + 2.
        s.device[0] = s.linear[0] = 0.0;
        s.device[1] = s.linear[1] = 1.0;
    }
    for (int i = 0; i < count; ++i) {
        double device[3], xyz[3], linear[3];
        err = readPair(deviceSet, measuredSet, i, device, xyz);
        if (err != nxoNoErr)
            return err;
        nxoMatVecMul(3, inverse, xyz, linear);
        for (int c = 0; c < 3; ++c) {
            channel[c].device[i + 2] = device[c] / 255.0;
            // Both sides are divided by 255, so the table maps device values in 0..1 to linear
            // values on the same scale.
            channel[c].linear[i + 2] = linear[c] / 255.0;
        }
    }
    double* y[3] = {y0, y1, y2};
    for (int c = 0; c < 3; ++c) {
        // The library's pair sort: where patches share a device value, the
        // lookup reads the one this order puts last.
        if ((err = nxoSortPairs(n, channel[c].device.data(), channel[c].linear.data())) != nxoNoErr)
            return err;
        for (int i = 0; i < m; ++i)
            y[c][i] = nxoTableLookup(n, channel[c].device.data(), channel[c].linear.data(), double(i) / (m - 1));
        // Tidied with normalisation, so each curve runs from 0 to 1.
        err = nxoTidyCurve(m, y[c], 1);
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

NxoErr nxoXYZToDeviceGlobal(NxoSignature signature, const NxoColorValues& colour, double* out)
{
    if (!out)
        return nxoErrBadArgument;
    double xyz[3];
    const NxoErr err = nxoConvertColorimetric(signature, colour.v, nxoSigXYZ, xyz);
    // The result is in the device set's units, as the residual step subtracts it from the stored
    // device values.
    if (err == nxoNoErr)
        nxoXYZToDeviceMatrix(xyz, W, globalModel.inverse, globalModel.gammas, out);
    return err;
}

void nxoXYZToDeviceMatrix(const double* xyz, const double* white, const double* inverse, const double* gammas,
                          double* out)
{
    nxoXYZToRGBGammas(xyz[0], xyz[1], xyz[2], white[0], white[1], white[2], inverse, gammas, out);
}

NxoErr nxoCurvesByGrayAxis(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, int m, double* y0,
                           double* y1, double* y2, int residualFlag, int extendFlag)
{
    NxoErr err = checkSets(deviceSet, measuredSet);
    if (err != nxoNoErr)
        return err;
    TestChartDataImplementation* residual = nullptr;
    if (residualFlag) {
        double matrix[9], gammas[3], inverse[9];
        // The matrix and gammas are fitted on the raw sets; the model keeps the matrix's inverse,
        // which it applies to XYZ.
        err = nxoEstimateMatrixAndGammas(deviceSet, measuredSet, matrix, gammas, 0, 0, 0.0);
        if (err == nxoNoErr)
            err = nxoMatInvert3(matrix, inverse);
        if (err != nxoNoErr)
            return err;
        std::copy(gammas, gammas + 3, globalModel.gammas);
        std::copy(inverse, inverse + 9, globalModel.inverse);
        // The clone's device values become residuals: each device value minus the global model's
        // prediction from the patch's measured colour.
        residual = nxoCloneChartData(deviceSet);
        if (!residual)
            return nxoErrNoMemory;
        for (int i = 0; i < residual->count() && err == nxoNoErr; ++i) {
            NxoColorValues device{}, measured{};
            double predicted[3];
            err = residual->getValues(std::int16_t(i), device.v);
            if (err == nxoNoErr)
                err = measuredSet->getValues(std::int16_t(i), measured.v);
            if (err == nxoNoErr)
                err = nxoXYZToDeviceGlobal(measuredSet->signature(), measured, predicted);
            for (int c = 0; c < 3 && err == nxoNoErr; ++c)
                device.v[c] -= predicted[c];
            if (err == nxoNoErr)
                err = residual->setValues(std::int16_t(i), device.v);
        }
    }
    TestChartDataInterface* source = residual ? static_cast<TestChartDataInterface*>(residual) : deviceSet;
    constexpr int levels = 101;
    std::vector<double> level(levels),
        device[3] = {std::vector<double>(levels), std::vector<double>(levels), std::vector<double>(levels)};
    for (int s = 0; s < levels && err == nxoNoErr; ++s) {
        // Level s is the D50 white scaled by s / 100, from black at s = 0 to the white at s = 100.
        const double neutral[3] = {W[0] * s / 100.0, W[1] * s / 100.0, W[2] * s / 100.0};
        NxoColorValues query{}, found{};
        err = nxoConvertColorimetric(nxoSigXYZ, neutral, measuredSet->signature(), query.v);
        if (err == nxoNoErr)
            err = nxoNeighbourInterpolateSimple(measuredSet, source, &query, &found);
        if (err == nxoNoErr && residual) {
            NxoColorValues xyz{};
            std::copy(neutral, neutral + 3, xyz.v);
            double predicted[3];
            err = nxoXYZToDeviceGlobal(nxoSigXYZ, xyz, predicted);
            for (int c = 0; c < 3; ++c)
                found.v[c] += predicted[c];
        }
        for (int c = 0; c < 3; ++c)
            device[c][s] = found.v[c] / 255.0;
        level[s] = s / 100.0;
    }
    // Once made, the clone is deleted here on every path, before any error return.
    nxoDeleteChartData(residual);
    if (err != nxoNoErr)
        return err;
    double* y[3] = {y0, y1, y2};
    for (int c = 0; c < 3 && err == nxoNoErr; ++c) {
        for (int i = 0; i < m; ++i)
            y[c][i] = nxoTableLookup(levels, device[c].data(), level.data(), double(i) / (m - 1));
        const double top = device[c][levels - 1];
        // top is the device value found at full white. Below 0.97 the data end at the last
        // position not above it; with top below 0 end is -1, and no extension runs.
        const int end = top >= 0.97 ? m - 1 : lastPosition(m, [top](double t, int) { return top >= t; });
        if (extendFlag) {
            // The extended curve is tidied without normalisation, so its end stays where the
            // quadratic put it.
            nxoExtendCurveQuadratic(y[c], m, end);
            err = nxoTidyCurve(m, y[c], 0);
        } else {
            err = nxoTidyCurve(m, y[c], 1);
        }
    }
    return err;
}

NxoErr nxoCurvesByLocalRegression(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, int m,
                                  double* y0, double* y1, double* y2, int tableFlag, int extendFlag,
                                  int grayBalanceFlag, int strongFlag, int darkBlendFlag, const double* matrixOverride)
{
    NxoErr err = checkSets(deviceSet, measuredSet);
    if (err != nxoNoErr)
        return err;
    if (m < 2)
        return nxoErrBadArgument;
    double matrix[9], gammas[3], inverse[9];
    // Matrix and gammas are fitted on the sets, with tableFlag and 0.001 passed to the estimator.
    err = nxoEstimateMatrixAndGammas(deviceSet, measuredSet, matrix, gammas, 0, tableFlag, 0.001);
    if (err != nxoNoErr)
        return err;
    // An override replaces only the matrix; the fitted gammas stay.
    if (matrixOverride)
        std::copy(matrixOverride, matrixOverride + 9, matrix);
    err = nxoMatInvert3(matrix, inverse);
    if (err != nxoNoErr)
        return err;

    const int count = deviceSet->count();
    const int n = count + 2;
    ChannelSamples channel[3] = {ChannelSamples(n), ChannelSamples(n), ChannelSamples(n)};
    for (auto& s : channel) {
        // The anchors (0, 0) and (1, 1) sit at the end before sorting, weighted 1 and 0.0001 with
        // strongFlag, else 0.1 and 0.
        s.device[n - 2] = s.linear[n - 2] = 0.0;
        s.device[n - 1] = s.linear[n - 1] = 1.0;
        s.weight[n - 2] = strongFlag ? 1.0 : 0.1;
        s.weight[n - 1] = strongFlag ? 0.0001 : 0.0;
    }
    for (int i = 0; i < count; ++i) {
        double device[3], xyz[3], relative[3], linear[3], lab[3];
        err = readPair(deviceSet, measuredSet, i, device, xyz);
        if (err != nxoNoErr)
            return err;
        for (int c = 0; c < 3; ++c)
            relative[c] = xyz[c] / W[c];
        nxoMatVecMul(3, inverse, relative, linear);
        // The weight favours patches whose linear values are balanced: the
        // triple, scaled by the white, is near neutral in Lab.
        const double asXyz[3] = {linear[0] * W[0], linear[1] * W[1], linear[2] * W[2]};
        nxoConvertColorimetric(nxoSigXYZ, asXyz, nxoSigLab, lab);
        // A neutral patch weighs 1; a = 3, b = 4 gives 1 / 2501.
        const double weight = 1.0 / (100.0 * (lab[1] * lab[1] + lab[2] * lab[2]) + 1.0);
        for (int c = 0; c < 3; ++c) {
            // Device values are cut at 0 but not at 1.
            channel[c].device[i] = std::max(device[c] / 255.0, 0.0);
            channel[c].linear[i] = linear[c];
            channel[c].weight[i] = weight;
        }
    }

    double* y[3] = {y0, y1, y2};
    int first[3], last[3];
    for (int c = 0; c < 3; ++c) {
        ChannelSamples& s = channel[c];
        s.sortByDevice();
        for (int i = 0; i < m; ++i)
            y[c][i] = nxoLocalPowerFit(n, s.device.data(), s.linear.data(), double(i) / (m - 1), gammas[c],
                                       s.weight.data(), strongFlag);
        // After the sort, device[1] and device[n - 2] are the second smallest and second largest
        // samples, anchors included; with patch values in 0..1 these are the patch extremes.
        const double lowest = s.device[1], highest = s.device[n - 2];
        // first is the first position at or above the lowest sample, last the first position above
        // the highest, at most m - 1. Example m = 11, lowest 0.12, highest 0.73: first = 2, last =
        // 8.
        first[c] = 1 + lastPosition(m, [lowest](double t, int) { return t < lowest; });
        last[c] = 1 + lastPosition(m, [highest, m](double t, int i) { return i < m - 1 && t <= highest; });
    }
    if (extendFlag) {
        double top = 0.0;
        for (int c = 0; c < 3; ++c) {
            // A channel with last = m - 1 is left as fitted.
            nxoExtendCurveQuadratic(y[c], m, last[c]);
            top = std::max(top, y[c][m - 1]);
        }
        for (int c = 0; c < 3; ++c) {
            // Extended channels end at the highest end value of the three, and every end is then
            // capped at 1.
            if (last[c] < m - 1)
                y[c][m - 1] = top;
            y[c][m - 1] = std::min(y[c][m - 1], 1.0);
        }
    } else {
        const double blendGamma = (gammas[0] + 2.0 * gammas[1] + gammas[2]) / 4.0;
        for (int c = 0; c < 3; ++c) {
            last[c] = std::min(last[c], m - 2);
            splineOutside(m, y[c], first[c], last[c]);
            // With strongFlag each step rises at least 1 / 12.92 / (m - 1).
            nxoMonotoneEnvelope(m, y[c], strongFlag ? 1.0 / 12.92 : 0.0);
            if (strongFlag && (err = nxoSplineSmoothBlend(m, y[c])) != nxoNoErr)
                return err;
        }
        if (darkBlendFlag) {
            for (int i = 0; i < m; ++i) {
                // k is taken from channel 1 before the inner loop changes it: y = 0 gives k = 1,
                // the common curve alone; y = 0.1 gives about 0.15; y = 0.5 about 0.0003.
                const double k = 1.0 / std::pow(1.0 + y[1][i], 20.0);
                const double common = nxoShiftedPower(double(i) / (m - 1), blendGamma);
                for (int c = 0; c < 3; ++c)
                    y[c][i] = (1.0 - k) * y[c][i] + k * common;
            }
        }
        for (int c = 0; c < 3; ++c) {
            // The upper half fades linearly into t^g, fully at the last position. g averages the
            // gamma and the gamma capped at 2.2, so gamma 3 gives 2.6. For m = 51 the fade runs
            // from i = 25 (w = 0) to i = 50 (w = 1).
            const double g = (gammas[c] + std::min(gammas[c], 2.2)) / 2.0;
            for (int i = m / 2; i < m; ++i) {
                const double w = double(i - m / 2) / (m - 1 - m / 2);
                y[c][i] = (1.0 - w) * y[c][i] + w * std::pow(double(i) / (m - 1), g);
            }
        }
        if (grayBalanceFlag) {
            for (int i = 0; i < m; ++i) {
                // Every channel takes the mean, with channel 1 counted twice.
                const double common = (y[0][i] + 2.0 * y[1][i] + y[2][i]) / 4.0;
                y[0][i] = y[1][i] = y[2][i] = common;
            }
        }
        for (int c = 0; c < 3; ++c)
            y[c][m - 1] = 1.0;
    }
    // Both branches end with every curve starting at 0.
    for (int c = 0; c < 3; ++c)
        y[c][0] = 0.0;
    return nxoNoErr;
}

NxoErr nxoLocalGammaCurves(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, const double* gammas,
                           const double* inverse, int ignored, int m, double* out)
{
    (void)ignored;
    NxoErr err = checkSets(deviceSet, measuredSet);
    if (err != nxoNoErr)
        return err;
    if (!gammas || !inverse || !out || m < 2)
        return nxoErrBadArgument;
    const int n = deviceSet->count();
    // Channel-major layout: channel c's n values start at c * n.
    std::vector<double> device(3 * std::size_t(n)), linear(3 * std::size_t(n));
    for (int i = 0; i < n; ++i) {
        double d[3], xyz[3], rgb[3];
        err = readPair(deviceSet, measuredSet, i, d, xyz);
        if (err != nxoNoErr)
            return err;
        // Linear values from the given inverse with gamma 1, divided by 255 like the device
        // values.
        nxoXYZToRGB(xyz[0], xyz[1], xyz[2], W[0], W[1], W[2], inverse, 1.0, rgb);
        for (int c = 0; c < 3; ++c) {
            device[c * std::size_t(n) + i] = d[c] / 255.0;
            linear[c * std::size_t(n) + i] = rgb[c] / 255.0;
        }
    }
    std::vector<double> basis(3 * std::size_t(n)), weight(n);
    for (int c = 0; c < 3; ++c) {
        const double* d = device.data() + c * std::size_t(n);
        for (int i = 0; i < n; ++i) {
            // The power term uses device values cut at 0, the linear term the raw ones.
            basis[i] = std::pow(std::max(d[i], 0.0), gammas[c]);
            basis[n + i] = 1.0;
            basis[2 * std::size_t(n) + i] = d[i];
        }
        for (int h = 0; h < m; ++h) {
            const double t = double(h) / (m - 1);
            // Every patch takes part, weighted by its distance from t: 0.1 away gives 1 / 2.
            for (int i = 0; i < n; ++i)
                weight[i] = 1.0 / (100.0 * (t - d[i]) * (t - d[i]) + 1.0);
            double coef[3];
            const NxoErr fit = nxoLeastSquares(3, n, basis.data(), linear.data() + c * std::size_t(n), weight.data(),
                                               coef, false, true);
            // Output is channel-major, m values per channel. A fit is cut at 0, and a failed fit
            // gives t.
            out[c * m + h] =
                fit == nxoNoErr ? std::max(coef[0] * std::pow(t, gammas[c]) + coef[1] + coef[2] * t, 0.0) : t;
        }
    }
    return nxoNoErr;
}
