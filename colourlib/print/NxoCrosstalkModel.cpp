/*
 * Fits a 3x3 crosstalk matrix that maps linearised device RGB to XYZ. nxoCrosstalkModelBuild first
 * sets up the transfer curves, either gammas or fitted curves. Then, for each XYZ channel k, it
 * sets currentChannel and fits the two off-diagonal leak coefficients with nxoFitBasisModel, using
 * the sampling callbacks here. Those callbacks read both sets through the model, so the sets and
 * currentChannel are shared state that is valid only during the build.
 */
#include "print/NxoCrosstalkModel.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoBasisModel.h"
#include "print/NxoDeviceModel.h"
#include "print/NxoInputCurves.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const double* const W = nxoWhiteD50;

NxoCrosstalkModel* asModel(void* model)
{
    return static_cast<NxoCrosstalkModel*>(model);
}

NxoErr sampleInput(int index, double* out, void* context)
{
    const NxoCrosstalkModel* model = asModel(context);
    NxoColorValues device{};
    // Device values are divided by 255 (so 255 becomes 1.0) and then linearised through the
    // model's curves.
    NxoErr err = model->deviceSet->getValues(std::int16_t(index), device.v);
    for (int c = 0; c < 3; ++c)
        device.v[c] /= 255.0;
    double linear[nxoTransferMaxChannels];
    if (err == nxoNoErr)
        err = nxoTransferCurvesApplyColor(&model->curves, nxoSigNorm3, device, linear);
    if (err == nxoNoErr)
        std::copy(linear, linear + 3, out);
    return err;
}

NxoErr measuredXYZ(const NxoCrosstalkModel* model, int index, double* xyz)
{
    NxoColorValues measured{};
    const NxoErr err = model->measuredSet->getValues(std::int16_t(index), measured.v);
    return err != nxoNoErr ? err : nxoConvertColorimetric(model->measuredSet->signature(), measured.v, nxoSigXYZ, xyz);
}

// XYZ_k less the part the channel's own light gives.
NxoErr sampleTarget(int index, double* out, void* context)
{
    const NxoCrosstalkModel* model = asModel(context);
    const int k = model->currentChannel;
    double xyz[3], x[3];
    NxoErr err = measuredXYZ(model, index, xyz);
    if (err == nxoNoErr)
        err = sampleInput(index, x, context);
    if (err == nxoNoErr)
        out[0] = xyz[k] - W[k] * x[k];
    return err;
}

double sampleWeight(int index, int, const double*, const double*, void* context)
{
    const NxoCrosstalkModel* model = asModel(context);
    double xyz[3];
    // A patch whose measurement cannot be read gets weight 0 and drops out of the fit.
    if (measuredXYZ(model, index, xyz) != nxoNoErr)
        return 0.0;
    return nxoPatchLogSlopeWeight(model->deviceSet, index, xyz[model->currentChannel]);
}

// Row k holds the differences of the other two channels from x_k, matching the coefficients c[2k]
// and c[2k+1].
const NxoBasisFunction leakTerms[3][2] = {
    {nxoTermX1MinusX0, nxoTermX2MinusX0}, {nxoTermX0MinusX1, nxoTermX2MinusX1}, {nxoTermX0MinusX2, nxoTermX1MinusX2}};

} // namespace

double nxoTermX1MinusX0(const double* x)
{
    return x[1] - x[0];
}
double nxoTermX2MinusX0(const double* x)
{
    return x[2] - x[0];
}
double nxoTermX0MinusX1(const double* x)
{
    return x[0] - x[1];
}
double nxoTermX2MinusX1(const double* x)
{
    return x[2] - x[1];
}
double nxoTermX0MinusX2(const double* x)
{
    return x[0] - x[2];
}
double nxoTermX1MinusX2(const double* x)
{
    return x[1] - x[2];
}

NxoErr nxoCrosstalkModelBuild(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                              NxoCrosstalkModel** out, int gammaFlag, int mode, int smooth, int p1)
{
    if (!deviceSet || !measuredSet || !out)
        return nxoErrBadArgument;
    *out = nullptr;
    if (deviceSet->count() != measuredSet->count())
        return nxoErrChartIndex;
    struct Deleter {
        void operator()(NxoCrosstalkModel* model) const { nxoFreePtr(model); }
    };
    std::unique_ptr<NxoCrosstalkModel, Deleter> model(
        static_cast<NxoCrosstalkModel*>(nxoAllocPtr(sizeof(NxoCrosstalkModel))));
    if (!model)
        return nxoErrNoMemory;
    // Zeroing gives the curves and the matrix a defined empty start before setup.
    std::memset(static_cast<void*>(model.get()), 0, sizeof(NxoCrosstalkModel));
    // A setup error stops the loop before any fit runs and is returned after the sets are cleared.
    NxoErr err = gammaFlag ? nxoDeviceModelSetupGammas(deviceSet, measuredSet, &model->curves)
                           : nxoDeviceModelSetupCurves(deviceSet, measuredSet, &model->curves, mode, smooth, p1, 1, 0,
                                                       0, 0, 0, 0);
    model->deviceSet = deviceSet;
    model->measuredSet = measuredSet;
    double c[6] = {};
    for (int k = 0; k < 3 && err == nxoNoErr; ++k) {
        model->currentChannel = k;
        err = nxoFitBasisModel(deviceSet->count(), 3, sampleInput, model.get(), 1, sampleTarget, model.get(),
                               sampleWeight, model.get(), 2, leakTerms[k], c + 2 * k, nullptr, nullptr, nullptr);
    }
    // Clearing the borrowed sets after the build means the returned model holds no pointers to
    // them.
    model->deviceSet = nullptr;
    model->measuredSet = nullptr;
    if (err != nxoNoErr)
        return err;
    // Expanding W_k x_k + c_a(x_a - x_k) + c_b(x_b - x_k) gives the diagonal W_k - c_a - c_b, with
    // c_a and c_b off the diagonal.
    const double rows[3][3] = {
        {W[0] - c[0] - c[1], c[0], c[1]}, {c[2], W[1] - c[2] - c[3], c[3]}, {c[4], c[5], W[2] - c[4] - c[5]}};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            model->matrix[k][j] = rows[k][j] / W[k];
    *out = model.release();
    return nxoNoErr;
}

NxoTransferCurves* nxoCrosstalkModelCurves(NxoCrosstalkModel* model)
{
    // The returned pointer points into the model and is valid only while the model lives.
    return model ? &model->curves : nullptr;
}

NxoErr nxoCrosstalkModelMatrix(const NxoCrosstalkModel* model, double* out)
{
    if (!model || !out)
        return nxoErrBadArgument;
    // Written row-major as nine values: out[3k + j] is the matrix entry for row k, column j.
    for (int k = 0; k < 3; ++k)
        std::copy(model->matrix[k], model->matrix[k] + 3, out + 3 * k);
    return nxoNoErr;
}
