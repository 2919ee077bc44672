/*
 * Estimates a display's matrix-and-gamma characterisation from a device chart and its
 * measurements, and builds three-term device models from the result. Gammas are estimated per
 * channel through the inverse of the current matrix, then a matrix is fitted over those gammas (or
 * over 11-point tables) with a temporary device model. nxoEstimateMatrixAndGammas alternates these
 * two steps, starting from nxoDefaultDisplayMatrix. A white-relative matrix and model coefficients
 * convert into each other by scaling row k by the D50 white component W[k]. Temporary models sit
 * in a unique_ptr, so each early return frees them.
 */
#include "print/NxoDisplayMatrixModel.h"

#include "charts/NxoChartAnalysis.h"
#include "colour/NxoColorimetricHub.h"
#include "colour/NxoDisplayPrimaries.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoMatrix.h"
#include "print/NxoInputCurves.h"

#include <algorithm>
#include <cmath>
#include <memory>

// The starting matrix for nxoEstimateMatrixAndGammas, which overwrites it with its first
// refinement step.
const double nxoDefaultDisplayMatrix[9] = {0.61875637, 0.17675841, 0.20448522, 0.299,     0.5864,
                                           0.1146,     0.0,        0.05584657, 0.94415343};
const double nxoDefaultDisplayInverse[9] = {1.87331082, -0.532184,  -0.3411269, -0.9663548, 1.99979324,
                                            -0.0334385, 0.05715978, -0.1182875, 1.06112777};

namespace {

// A row of a white-relative matrix is multiplied by W[k] to give XYZ coefficients and divided by
// W[k] to go back.
const double* const W = nxoWhiteD50;

// Frees temporary models with nxoFreePtr on every return path; release() hands a finished model to
// the caller.
struct ModelDeleter {
    void operator()(NxoDeviceModel* model) const { nxoFreePtr(model); }
};
using ModelHolder = std::unique_ptr<NxoDeviceModel, ModelDeleter>;

// Point count of each per-channel table when the table flag is set; the tables buffer holds 3 x 11
// values.
constexpr int tablePoints = 11;

} // namespace

NxoErr nxoEstimateChannelGammas(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, double* gammas,
                                const double* xyzToRgb, int useDataWhites)
{
    if (!deviceSet || !measuredSet || !gammas || !xyzToRgb)
        return nxoErrBadArgument;
    // Defaults are the D50 white and a scale of 255. With useDataWhites, the measured white corner
    // is converted to XYZ, and the device white corner gives each channel its own scale.
    double white[3] = {W[0], W[1], W[2]}, scale[3] = {255.0, 255.0, 255.0};
    if (useDataWhites) {
        NxoColorValues measuredWhite{}, deviceWhite{};
        NxoErr err = nxoChartCornerColor(measuredSet, nxoCornerWhite, &measuredWhite);
        if (err == nxoNoErr)
            err = nxoChartCornerColor(deviceSet, nxoCornerWhite, &deviceWhite);
        if (err == nxoNoErr)
            err = nxoConvertColorimetric(measuredSet->signature(), measuredWhite.v, nxoSigXYZ, white);
        if (err != nxoNoErr)
            return err;
        std::copy(deviceWhite.v, deviceWhite.v + 3, scale);
    }
    double sum[3] = {}, count[3] = {};
    // Only patches present in both sets are compared; the first read or conversion failure returns
    // its code and leaves gammas untouched.
    const int n = std::min(deviceSet->count(), measuredSet->count());
    for (int i = 0; i < n; ++i) {
        NxoColorValues device{}, measured{};
        double xyz[3], rgb[3];
        NxoErr err = deviceSet->getValues(std::int16_t(i), device.v);
        if (err == nxoNoErr)
            err = measuredSet->getValues(std::int16_t(i), measured.v);
        if (err == nxoNoErr)
            err = nxoConvertColorimetric(measuredSet->signature(), measured.v, nxoSigXYZ, xyz);
        if (err != nxoNoErr)
            return err;
        nxoXYZToRGB(xyz[0], xyz[1], xyz[2], white[0], white[1], white[2], xyzToRgb, 1.0, rgb);
        for (int c = 0; c < 3; ++c) {
            const double linear = rgb[c] / 255.0, d = device.v[c] / scale[c];
            // Both values must lie strictly inside 0.1..0.9, which keeps each log clear of 0 and
            // of the near-zero divisor at d = 1. For example, linear 0.25 with d 0.5 gives log
            // 0.25 / log 0.5 = 2.
            if (linear > 0.1 && linear < 0.9 && d > 0.1 && d < 0.9) {
                sum[c] += std::log(linear) / std::log(d);
                count[c] += 1.0;
            }
        }
    }
    for (int c = 0; c < 3; ++c)
        gammas[c] = count[c] > 0.0 ? sum[c] / count[c] : 1.0;
    return nxoNoErr;
}

NxoErr nxoDeviceModelPrimaries(const NxoDeviceModel* model, double* red, double* green, double* blue)
{
    if (!model || !red || !green || !blue)
        return nxoErrBadArgument;
    // Each primary is a single channel at full scale, evaluated to XYZ. A failure returns at once,
    // and the primaries before it are already written.
    const double devices[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    double* outs[3] = {red, green, blue};
    for (int p = 0; p < 3; ++p) {
        const NxoErr err = nxoDeviceModelEvaluate(devices[p], nxoSigXYZ, outs[p], model);
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

NxoErr nxoEstimatePrimaries(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, double* red,
                            double* green, double* blue)
{
    // The gammas are set up from the data before the fit; each step runs only when the one before
    // it succeeded.
    ModelHolder model(nxoDeviceModelNew(0, 6));
    if (!model)
        return nxoErrNoMemory;
    NxoErr err = nxoDeviceModelSetupGammas(deviceSet, measuredSet, &model->curves);
    if (err == nxoNoErr)
        err = nxoDeviceModelFit(deviceSet, measuredSet, model.get(), 0, 0.0, nullptr);
    if (err == nxoNoErr)
        err = nxoDeviceModelPrimaries(model.get(), red, green, blue);
    return err;
}

NxoErr nxoEstimatePrimariesMatrix(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                  double* matrix, double* inverse)
{
    double primaries[3][3];
    NxoErr err = nxoEstimatePrimaries(deviceSet, measuredSet, primaries[0], primaries[1], primaries[2]);
    if (err != nxoNoErr)
        return err;
    double m[9];
    // Column j is primary j divided by 255, so M times a 0..255 device vector gives XYZ.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m[3 * row + column] = primaries[column][row] / 255.0;
    if (matrix)
        std::copy(m, m + 9, matrix);
    // The matrix is copied out before inversion, so it is kept even when the inversion code is
    // returned.
    return inverse ? nxoMatInvert3(m, inverse) : nxoNoErr;
}

NxoErr nxoFitMatrixFromCurves(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                              const double* gammas, double* matrix, int normalise, int pointCount, const double* tables)
{
    if (!matrix)
        return nxoErrBadArgument;
    // Without gammas, the result is the primaries matrix rather than a white-relative one.
    if (!gammas)
        return nxoEstimatePrimariesMatrix(deviceSet, measuredSet, matrix, nullptr);
    ModelHolder model(nxoDeviceModelNew(1, 3));
    if (!model)
        return nxoErrNoMemory;
    // Tables are used only when pointCount is positive and tables is non-null; otherwise power
    // curves are built from the gammas.
    NxoErr err = pointCount > 0 && tables ? nxoTransferCurvesSetTables3(&model->curves, pointCount, tables)
                                          : nxoTransferCurvesSetGammas(&model->curves, 3, gammas, 0.0);
    if (err == nxoNoErr)
        err = nxoDeviceModelFitPlain(deviceSet, measuredSet, model.get());
    if (err != nxoNoErr)
        return err;
    for (int k = 0; k < 3; ++k) {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j)
            sum += matrix[3 * k + j] = model->coefficients[j + 3 * k] / W[k];
        for (int j = 0; j < 3 && normalise; ++j)
            matrix[3 * k + j] /= sum;
    }
    return nxoNoErr;
}

NxoErr nxoRefineMatrixStep(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet, double* matrix,
                           double* gammas, int equalise, int tableFlag, int pointCount, double* tables)
{
    if (!matrix || !gammas)
        return nxoErrBadArgument;
    double inverse[9];
    NxoErr err = nxoMatInvert3(matrix, inverse);
    if (err == nxoNoErr)
        err = nxoEstimateChannelGammas(deviceSet, measuredSet, gammas, inverse, tableFlag);
    if (err == nxoNoErr && pointCount > 0 && tables)
        err = nxoLocalGammaCurves(deviceSet, measuredSet, gammas, inverse, 0, pointCount, tables);
    if (err != nxoNoErr)
        return err;
    if (equalise) {
        // With the table flag, green counts twice. For example, gammas 2.0, 2.2 and 2.4 give (2.0
        // + 4.4 + 2.4) / 4 = 2.2; otherwise they give the plain mean.
        const double common =
            tableFlag ? (gammas[0] + 2.0 * gammas[1] + gammas[2]) / 4.0 : (gammas[0] + gammas[1] + gammas[2]) / 3.0;
        std::fill(gammas, gammas + 3, common);
    }
    // The table flag also serves as useDataWhites for the gamma estimate and as normalise for the
    // matrix fit.
    return nxoFitMatrixFromCurves(deviceSet, measuredSet, gammas, matrix, tableFlag, pointCount, tables);
}

NxoErr nxoEstimateMatrixAndGammas(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                  double* matrix, double* gammas, int equalise, int tableFlag, double tolerance)
{
    if (!matrix || !gammas)
        return nxoErrBadArgument;
    std::copy(nxoDefaultDisplayMatrix, nxoDefaultDisplayMatrix + 9, matrix);
    double tables[3 * tablePoints];
    for (int iteration = 0; iteration < 100; ++iteration) {
        double previous[9];
        std::copy(matrix, matrix + 9, previous);
        const NxoErr err = nxoRefineMatrixStep(deviceSet, measuredSet, matrix, gammas, equalise, tableFlag,
                                               tableFlag ? tablePoints : 0, tableFlag ? tables : nullptr);
        if (err != nxoNoErr)
            return err;
        // Without the table flag there is no convergence test, so all 100 steps run. With it, the
        // change is the sum of |1 - new/old| over non-zero entries; for example, every entry
        // moving by 0.1% gives 0.009.
        if (tableFlag) {
            double change = 0.0;
            for (int i = 0; i < 9; ++i)
                if (previous[i] != 0.0)
                    change += std::fabs(1.0 - matrix[i] / previous[i]);
            if (tolerance > change)
                break;
        }
    }
    return nxoNoErr;
}

NxoErr nxoMatrixGammaModelNew(const double* matrix, const double* gammas, NxoDeviceModel** out)
{
    if (!matrix || !gammas || !out)
        return nxoErrBadArgument;
    *out = nullptr;
    ModelHolder model(nxoDeviceModelNew(1, 3));
    if (!model)
        return nxoErrNoMemory;
    const NxoErr err = nxoTransferCurvesSetGammas(&model->curves, 3, gammas, 0.0);
    if (err != nxoNoErr)
        return err;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            model->coefficients[j + 3 * k] = matrix[3 * k + j] * W[k];
    *out = model.release();
    return nxoNoErr;
}

NxoErr nxoMatrixGammaModelFromData(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                   NxoDeviceModel** out, int equalise)
{
    double matrix[9], gammas[3];
    // No table flag, so this runs 100 plain power-curve steps without row normalisation.
    const NxoErr err = nxoEstimateMatrixAndGammas(deviceSet, measuredSet, matrix, gammas, equalise, 0, 0.0);
    return err != nxoNoErr ? err : nxoMatrixGammaModelNew(matrix, gammas, out);
}

NxoErr nxoDeviceModelScaleToWhite(NxoDeviceModel* model, const NxoColorValues* white)
{
    // Only three-term models are accepted; a null white succeeds without changing anything.
    if (!model || model->termCount != 3)
        return nxoErrBadArgument;
    if (!white)
        return nxoNoErr;
    // Column j of the coefficient block is primary j's XYZ.
    double primaries[3][3];
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            primaries[j][k] = model->coefficients[j + 3 * k];
    // The rescaled primaries are written back into the same column layout they were read from.
    nxoScalePrimariesToWhite(white->v, primaries[0], primaries[1], primaries[2]);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            model->coefficients[j + 3 * k] = primaries[j][k];
    return nxoNoErr;
}
