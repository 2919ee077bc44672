/*
 * Implements NxoDisplayModel, which holds three per-channel tone curves sampled at the
 * nxoDisplayCurvePoints inputs in x_, plus a 3x3 matrix_ from linear channels to XYZ and its
 * inverse_. Device values 0..255 pass through the curves to linear 0..1, then through matrix_ to
 * XYZ. The reverse path uses inverse_ and the same tables with their axes swapped. The matrices
 * and curves are set separately. The curve fitters convert ramp XYZ with inverse_, so the
 * primaries must be set before curves are fitted from measurements. setFromDeviceModel and
 * setFromCharacterisation derive both from a device model, working on a copy.
 */
#include "colour/NxoDisplayModel.h"

#include "charts/NxoChartData.h"
#include "colour/NxoColorConversion.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoColourDifference.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoDisplayPrimaries.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/numerics/NxoGammaCurves.h"
#include "foundation/numerics/NxoInterpolators.h"
#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoMatrix.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "print/NxoDeviceModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Index of the last curve sample; last / 2 is the midpoint gammas reads.
constexpr int last = nxoDisplayCurvePoints - 1;

// out = m x v for a row-major 3x3 m; out may not be v.
void multiply(const double* m, const double* v, double* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
}

// c = a x b, row-major 3x3.
void multiplyMatrices(const double* a, const double* b, double* c)
{
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            c[3 * r + k] = a[3 * r] * b[k] + a[3 * r + 1] * b[3 + k] + a[3 * r + 2] * b[6 + k];
}

// The matrix whose columns are the three triples.
void columns(const double* a, const double* b, const double* c, double* m)
{
    for (int r = 0; r < 3; ++r) {
        m[3 * r] = a[r];
        m[3 * r + 1] = b[r];
        m[3 * r + 2] = c[r];
    }
}

} // namespace

NxoDisplayModel::NxoDisplayModel()
{
    // Starts with identity curves (gamma 1) and identity matrices; i % 4 == 0 picks the diagonal
    // indices 0, 4 and 8.
    setGammaCurves(1, 1, 1);
    for (int i = 0; i < 9; ++i)
        matrix_[i] = inverse_[i] = i % 4 == 0 ? 1.0 : 0.0;
}

void NxoDisplayModel::deviceToLinear(double r, double g, double b, double* out) const
{
    double gamma[3];
    gammas(&gamma[0], &gamma[1], &gamma[2]);
    const double device[3] = {r, g, b};
    for (int c = 0; c < 3; ++c)
        out[c] = nxoGammaTableLookup(nxoDisplayCurvePoints, x_, curves_[c], gamma[c], device[c] / 255.0);
}

void NxoDisplayModel::deviceToLinear255(double r, double g, double b, double* out) const
{
    deviceToLinear(r, g, b, out);
    for (int c = 0; c < 3; ++c)
        out[c] *= 255.0;
}

void NxoDisplayModel::linearToDevice(const double* linear, double* out) const
{
    if (!out)
        return;
    double gamma[3];
    gammas(&gamma[0], &gamma[1], &gamma[2]);
    for (int c = 0; c < 3; ++c)
        out[c] = 255.0 * nxoGammaTableLookup(nxoDisplayCurvePoints, curves_[c], x_, 1.0 / gamma[c], linear[c]);
}

void NxoDisplayModel::linearToDeviceValues(double r, double g, double b, double* out) const
{
    const double linear[3] = {r, g, b};
    linearToDevice(linear, out);
}

NxoErr NxoDisplayModel::deviceToXYZ(double r, double g, double b, double* xyz) const
{
    // A null output returns success without doing anything.
    if (!xyz)
        return nxoNoErr;
    double linear[3];
    deviceToLinear(r, g, b, linear);
    for (double& v : linear)
        v *= 100.0;
    multiply(matrix_, linear, xyz);
    return nxoNoErr;
}

void NxoDisplayModel::xyzToDevice(const double* xyz, double* device) const
{
    double linear[3];
    multiply(inverse_, xyz, linear);
    for (double& v : linear)
        v *= 0.01;
    linearToDevice(linear, device);
}

void NxoDisplayModel::xyzToDeviceScaled(const double* xyz, double scale, double* device) const
{
    double linear[3];
    multiply(inverse_, xyz, linear);
    // A colour without a positive channel (black) cannot be scaled up to the
    // scale: it is taken as it is.
    const double largest = std::max({linear[0], linear[1], linear[2]});
    for (double& v : linear)
        v = largest > 0 ? v * scale / largest : v * 0.01;
    linearToDevice(linear, device);
}

void NxoDisplayModel::linearToXYZ(const double* linear, double* xyz) const
{
    // No factor of 100 here or in xyzToLinear. Their linear values are on a 0..100 scale, where
    // 100 is a full primary, unlike deviceToLinear's 0..1.
    if (xyz)
        multiply(matrix_, linear, xyz);
}

void NxoDisplayModel::xyzToLinear(const double* xyz, double* linear) const
{
    if (linear)
        multiply(inverse_, xyz, linear);
}

void NxoDisplayModel::gammas(double* red, double* green, double* blue) const
{
    double* outs[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        if (!outs[c])
            continue;
        // A curve that does not rise above 0 by its middle has no gamma to
        // take: the steepest the library uses.
        const double mid = curves_[c][last / 2];
        *outs[c] = mid > 0 ? std::log(mid) / std::log(x_[last / 2]) : 4.0;
    }
}

void NxoDisplayModel::setGammaCurves(double red, double green, double blue)
{
    const double gamma[3] = {red, green, blue};
    for (int i = 0; i <= last; ++i) {
        // Evenly spaced inputs from 0 to 1. setCurvesFromPoints samples its fits at these same
        // positions, so they must be filled before curves are fitted.
        x_[i] = i / double(last);
        for (int c = 0; c < 3; ++c)
            curves_[c][i] = std::pow(x_[i], gamma[c]);
    }
}

NxoErr NxoDisplayModel::setPrimaries(const double* red, const double* green, const double* blue)
{
    double m[9];
    columns(red, green, blue, m);
    // The 0.01 factor makes linear 100 reproduce a primary's XYZ, matching deviceToXYZ's scaling.
    for (double& v : m)
        v *= 0.01;
    double inv[9];
    const NxoErr err = nxoMatInvert3(m, inv);
    // On a failed inversion both matrices keep their previous values.
    if (err != nxoNoErr)
        return err;
    std::copy(m, m + 9, matrix_);
    std::copy(inv, inv + 9, inverse_);
    return nxoNoErr;
}

NxoErr NxoDisplayModel::setFromPrimariesAndGrey(const double* red, const double* green, const double* blue,
                                                const double* grey)
{
    const NxoErr err = setPrimaries(red, green, blue);
    if (err != nxoNoErr)
        return err;
    double linear[3];
    xyzToLinear(grey, linear);
    // Each channel's gamma is derived with nxoGammaFromPoint from the grey's linear value, which
    // is on xyzToLinear's 0..100 scale.
    setGammaCurves(nxoGammaFromPoint(0, 1, 0.5, 0, 100, linear[0]), nxoGammaFromPoint(0, 1, 0.5, 0, 100, linear[1]),
                   nxoGammaFromPoint(0, 1, 0.5, 0, 100, linear[2]));
    return nxoNoErr;
}

NxoErr NxoDisplayModel::setFromDeviceModel(const NxoDeviceModel* model)
{
    if (!model)
        return nxoErrBadArgument;
    auto evaluate = [model](double r, double g, double b, double* xyz) {
        const double device[3] = {r, g, b};
        const NxoErr err = nxoDeviceModelEvaluate(device, nxoSigXYZ, xyz, model);
        // A non-finite XYZ becomes nxoErrBadArgument, so NaN or infinity never reaches the
        // matrices or curves.
        if (err == nxoNoErr && !(std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2])))
            return nxoErrBadArgument;
        return err;
    };
    double black[3], primaries[3][3];
    NxoErr err = evaluate(0, 0, 0, black);
    for (int c = 0; c < 3 && err == nxoNoErr; ++c)
        err = evaluate(c == 0 ? 255 : 0, c == 1 ? 255 : 0, c == 2 ? 255 : 0, primaries[c]);
    if (err != nxoNoErr)
        return err;
    // The curves are normalised against the model's own full channels; the
    // scaled primaries are on the matrix's D50 scale, not the model's.
    double full[3];
    for (int c = 0; c < 3; ++c) {
        // full[c] is the XYZ distance from black to full drive of channel c. A channel that barely
        // moves the colour is rejected before the division below.
        full[c] = std::sqrt(nxoDistanceSquared3(primaries[c], black));
        if (!(full[c] > 1e-9))
            return nxoErrSingularMatrix;
    }
    // All work is done on a copy, so any failure leaves *this unchanged.
    NxoDisplayModel next = *this;
    nxoScalePrimariesToWhite(nxoWhiteD50, primaries[0], primaries[1], primaries[2]);
    if ((err = next.setPrimaries(primaries[0], primaries[1], primaries[2])) != nxoNoErr)
        return err;
    for (int i = 0; i <= last; ++i) {
        next.x_[i] = i / double(last);
        for (int c = 0; c < 3 && err == nxoNoErr; ++c) {
            const double v = next.x_[i] * 255.0;
            double xyz[3];
            err = evaluate(c == 0 ? v : 0, c == 1 ? v : 0, c == 2 ? v : 0, xyz);
            // The curve value is the distance from black at drive v over the full distance: 0 at
            // drive 0 and 1 at 255. It is not clamped here.
            next.curves_[c][i] = std::sqrt(nxoDistanceSquared3(xyz, black)) / full[c];
        }
    }
    if (err != nxoNoErr)
        return err;
    *this = next;
    return nxoNoErr;
}

NxoErr NxoDisplayModel::setFromCharacterisation(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet)
{
    if (!deviceSet || !measuredSet)
        return nxoErrBadArgument;
    // The two sets must be patch-for-patch parallel.
    if (deviceSet->count() != measuredSet->count())
        return nxoErrColorArgument;
    if (deviceSet->signature() != nxoSigRGB || !nxoIsColorimetricSignature(measuredSet->signature()))
        return nxoErrUnknownSignature;
    NxoDeviceModel* model = nullptr;
    NxoErr err = nxoDeviceModelBuild(deviceSet, measuredSet, &model, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (err == nxoNoErr)
        err = setFromDeviceModel(model);
    // The device model is released on both the success and the failure path.
    nxoFreePtr(model);
    return err;
}

NxoErr NxoDisplayModel::setPrimariesFromThreeColours(const double device[3][3], const double measured[3][3])
{
    double red[3], green[3], blue[3];
    // The primaries are solved, then clamped and clipped, then scaled to D50, and only then
    // installed.
    NxoErr err = primariesFromThreeColours(device, measured, red, green, blue);
    if (err == nxoNoErr)
        err = nxoClampAndClipPrimaries(red, green, blue);
    if (err != nxoNoErr)
        return err;
    nxoScalePrimariesToWhite(nxoWhiteD50, red, green, blue);
    return setPrimaries(red, green, blue);
}

NxoErr NxoDisplayModel::primariesFromThreeColours(const double device[3][3], const double measured[3][3], double* red,
                                                  double* green, double* blue) const
{
    double responses[3][3];
    for (int j = 0; j < 3; ++j)
        deviceToLinear255(device[j][0], device[j][1], device[j][2], responses[j]);
    double l[9], inverseL[9];
    columns(responses[0], responses[1], responses[2], l);
    const NxoErr err = nxoMatInvert3(l, inverseL);
    if (err != nxoNoErr)
        return err;
    double x[9], p[9];
    columns(measured[0], measured[1], measured[2], x);
    // P = X L^-1, the matrix that maps the three linear responses onto the measured XYZ.
    multiplyMatrices(x, inverseL, p);
    double* outs[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        if (outs[c])
            for (int r = 0; r < 3; ++r)
                outs[c][r] = 255.0 * p[3 * r + c];
    return nxoNoErr;
}

NxoErr NxoDisplayModel::squaredError(const double device[3][3], const double measured[3][3], double* out) const
{
    double sum = 0;
    for (int j = 0; j < 3; ++j) {
        double xyz[3];
        deviceToXYZ(device[j][0], device[j][1], device[j][2], xyz);
        // The per-patch Lab difference is squared and summed over the three patches.
        const double d = nxoDifferenceIn(nxoSigXYZ, xyz, measured[j], nxoSigLab);
        sum += d * d;
    }
    if (out)
        *out = sum;
    return nxoNoErr;
}

NxoErr NxoDisplayModel::refinePrimaries(const double device[3][3], const double measured[3][3])
{
    double targets[3][3];
    // Reference primaries come from nxoDisplayRGBToXYZ at full drive with the D50 white.
    for (int c = 0; c < 3; ++c)
        nxoRGBToXYZ(nxoDisplayRGBToXYZ, 2.0, c == 0 ? 255 : 0, c == 1 ? 255 : 0, c == 2 ? 255 : 0, targets[c],
                    nxoWhiteD50[0], nxoWhiteD50[1], nxoWhiteD50[2]);
    double responses[3][3];
    for (int j = 0; j < 3; ++j)
        deviceToLinear255(device[j][0], device[j][1], device[j][2], responses[j]);
    double l[9], inverseL[9];
    columns(responses[0], responses[1], responses[2], l);
    NxoErr err = nxoMatInvert3(l, inverseL);
    if (err != nxoNoErr)
        return err;

    // Each measured colour under each of the nine LCh perturbations.
    constexpr double steps[9][3] = {{0, 0, 0},  {0, -2, 0}, {0, 2, 0},  {-1, 0, 0}, {-1, -2, 0},
                                    {-1, 2, 0}, {1, 0, 0},  {1, -2, 0}, {1, 2, 0}};
    double perturbed[3][9][3];
    for (int j = 0; j < 3 && err == nxoNoErr; ++j) {
        double lch[3];
        err = nxoConvertColorimetric(nxoSigXYZ, measured[j], nxoSigLCh, lch);
        for (int s = 0; s < 9 && err == nxoNoErr; ++s) {
            const double moved[3] = {lch[0] + steps[s][0], lch[1] + steps[s][1], lch[2] + steps[s][2]};
            err = nxoConvertColorimetric(nxoSigLCh, moved, nxoSigXYZ, perturbed[j][s]);
        }
    }
    if (err != nxoNoErr)
        return err;

    // Each best starts at XYZ zero, so a candidate replaces it only when it is closer to its
    // target than zero is.
    double best[3][3] = {};
    double bestDistance[3];
    for (int c = 0; c < 3; ++c)
        bestDistance[c] = nxoDifferenceSquaredIn(nxoSigXYZ, best[c], targets[c], nxoSigLab);
    // All 729 perturbation combinations are tried. Each primary keeps its own best independently,
    // so the three winners may come from different combinations.
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 9; ++k) {
                double x[9], p[9];
                columns(perturbed[0][i], perturbed[1][j], perturbed[2][k], x);
                multiplyMatrices(x, inverseL, p);
                for (int c = 0; c < 3; ++c) {
                    const double candidate[3] = {255.0 * p[c], 255.0 * p[3 + c], 255.0 * p[6 + c]};
                    const double distance = nxoDifferenceSquaredIn(nxoSigXYZ, candidate, targets[c], nxoSigLab);
                    if (distance < bestDistance[c]) {
                        bestDistance[c] = distance;
                        std::copy(candidate, candidate + 3, best[c]);
                    }
                }
            }
    return setPrimaries(best[0], best[1], best[2]);
}

NxoErr NxoDisplayModel::setCurvesFromQuarterTones(const double xyz[5][3])
{
    double white[3];
    xyzToLinear(xyz[4], white);
    // Every point is divided by the white's linear channels, so these must be positive.
    if (white[0] <= 0 || white[1] <= 0 || white[2] <= 0)
        return nxoErrBadArgument;
    const double xs[5] = {0, 0.25, 0.5, 0.75, 1};
    // The endpoints are fixed at 0 and 1. Only xyz[1] to xyz[3] are read as measured points, and
    // xyz[0] is unused.
    std::array<double, 3> ys[5] = {{0, 0, 0}, {}, {}, {}, {1, 1, 1}};
    for (int k = 1; k <= 3; ++k) {
        xyzToLinear(xyz[k], ys[k].data());
        for (int c = 0; c < 3; ++c)
            ys[k][std::size_t(c)] /= white[c];
    }
    return setCurvesFromPoints(5, xs, ys, false);
}

NxoErr NxoDisplayModel::setCurvesFromRamp(int n, const double (*xyz)[3])
{
    return setCurvesFromRampBy(n, xyz, false);
}

NxoErr NxoDisplayModel::setCurvesFromRampSpline(int n, const double (*xyz)[3])
{
    return setCurvesFromRampBy(n, xyz, true);
}

NxoErr NxoDisplayModel::setCurvesFromRampBy(int n, const double (*xyz)[3], bool spline)
{
    if (n < 2 || !xyz)
        return nxoErrBadArgument;
    double white[3];
    // The last ramp entry is taken as white. The first entry is not forced to zero and keeps
    // whatever it normalises to.
    xyzToLinear(xyz[n - 1], white);
    if (white[0] <= 0 || white[1] <= 0 || white[2] <= 0)
        return nxoErrBadArgument;
    std::vector<double> xs(std::size_t(n), 0.0);
    std::vector<std::array<double, 3>> ys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Example: n = 11 gives inputs 0, 0.1, 0.2, and so on up to 1.
        xs[std::size_t(i)] = i / double(n - 1);
        xyzToLinear(xyz[i], ys[std::size_t(i)].data());
        for (int c = 0; c < 3; ++c)
            ys[std::size_t(i)][std::size_t(c)] /= white[c];
    }
    return setCurvesFromPoints(n, xs.data(), ys.data(), spline);
}

NxoErr NxoDisplayModel::setCurvesFromPoints(int n, const double* xs, const std::array<double, 3>* ys, bool spline)
{
    double curves[3][nxoDisplayCurvePoints];
    std::vector<double> channel(std::size_t(n), 0.0);
    std::vector<double> gamma(std::size_t(n), 0.0);
    std::vector<double> shift(std::size_t(n), 0.0);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < n; ++i)
            channel[std::size_t(i)] = ys[i][std::size_t(c)];
        if (spline) {
            SplineInterpolator interpolator;
            NxoErr err = interpolator.setSize(n);
            for (int i = 0; i < n && err == nxoNoErr; ++i)
                err = interpolator.setPoint(i, xs[i], channel[std::size_t(i)]);
            if (err == nxoNoErr)
                err = interpolator.prepare();
            for (int i = 0; i <= last && err == nxoNoErr; ++i)
                err = interpolator.evaluate(x_[i], &curves[c][i]);
            if (err != nxoNoErr)
                return err;
        } else {
            nxoGammaShiftFit(n, xs, channel.data(), gamma.data(), shift.data());
            for (int i = 0; i <= last; ++i)
                curves[c][i] = nxoGammaShiftEval(n, xs, gamma.data(), shift.data(), x_[i]);
        }
        for (double& v : curves[c])
            v = std::clamp(v, 0.0, 1.0);
    }
    // curves_ is replaced only after all three channels have fitted. A spline error returns
    // earlier and leaves the old curves in place.
    std::copy(&curves[0][0], &curves[0][0] + 3 * nxoDisplayCurvePoints, &curves_[0][0]);
    return nxoNoErr;
}
