#include "foundation/numerics/NxoInterpolators.h"

#include "foundation/numerics/NxoGammaCurves.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoSpline.h"

#include <cstdint>
#include <new>

void Interpolator::release()
{
    delete this;
}

std::unique_ptr<double[]> BasicInterpolator::allocate(int count)
{
    if (count < 0 || static_cast<std::uint64_t>(count) * sizeof(double) > UINT32_MAX)
        return nullptr;
    return std::unique_ptr<double[]>(new (std::nothrow) double[count > 0 ? count : 1]());
}

NxoErr BasicInterpolator::setSize(int count)
{
    if (count < 0)
        return nxoErrBadArgument;
    xs_.reset();
    ys_.reset();
    xs_ = allocate(count);
    ys_ = allocate(count);
    if (!xs_ || !ys_)
        return nxoErrNoMemory;
    count_ = count;
    return nxoNoErr;
}

int BasicInterpolator::getSize() const
{
    return count_;
}

NxoErr BasicInterpolator::setPoint(int index, double x, double y)
{
    if (index < 0 || index >= count_ || !xs_ || !ys_)
        return nxoErrBadArgument;
    xs_[index] = x;
    ys_[index] = y;
    return nxoNoErr;
}

NxoErr BasicInterpolator::getPoint(int index, double* x, double* y) const
{
    if (index < 0 || index >= count_ || !xs_ || !ys_)
        return nxoErrBadArgument;
    if (x)
        *x = xs_[index];
    if (y)
        *y = ys_[index];
    return nxoNoErr;
}

NxoErr BasicInterpolator::prepare()
{
    return nxoNoErr;
}

NxoErr SplineInterpolator::setSize(int count)
{
    if (count < 0)
        return nxoErrBadArgument;
    a_.reset();
    b_.reset();
    c_.reset();
    d_.reset();
    a_ = allocate(count);
    b_ = allocate(count);
    c_ = allocate(count);
    d_ = allocate(count);
    if (!a_ || !b_ || !c_ || !d_)
        return nxoErrNoMemory;
    return BasicInterpolator::setSize(count);
}

NxoErr SplineInterpolator::prepare()
{
    // The coefficient arrays are missing after a failed setSize.
    if (!a_ || !b_ || !c_ || !d_ || !xs() || getSize() < 2)
        return nxoErrMatrixOrder;
    return nxoSplineCoefficients(getSize() - 1, xs(), ys(), 1.0, 1.0, nxoSplineNotAKnot, a_.get(), b_.get(), c_.get(),
                                 d_.get());
}

NxoErr SplineInterpolator::evaluate(double x, double* y)
{
    if (!a_ || !xs() || getSize() < 2)
        return nxoErrMatrixOrder;
    return nxoSplineEval(getSize() - 1, xs(), a_.get(), b_.get(), c_.get(), d_.get(), x, y);
}

NxoErr GammaShiftInterpolator::setSize(int count)
{
    if (count < 0)
        return nxoErrBadArgument;
    gamma_.reset();
    shift_.reset();
    gamma_ = allocate(count);
    shift_ = allocate(count);
    if (!gamma_ || !shift_)
        return nxoErrNoMemory;
    return BasicInterpolator::setSize(count);
}

NxoErr GammaShiftInterpolator::prepare()
{
    if (gamma_ && shift_ && xs())
        nxoGammaShiftFit(getSize(), xs(), ys(), gamma_.get(), shift_.get());
    return nxoNoErr;
}

NxoErr GammaShiftInterpolator::evaluate(double x, double* y)
{
    if (!y)
        return nxoErrBadArgument;
    if (!gamma_ || !shift_ || !xs())
        return nxoErrBadArgument;
    *y = nxoGammaShiftEval(getSize(), xs(), gamma_.get(), shift_.get(), x);
    return nxoNoErr;
}

NxoErr nxoLinearEvaluate(const BasicInterpolator* interpolator, double x, double* y)
{
    if (!interpolator || !y)
        return nxoErrBadArgument;
    *y = nxoTableLookup(interpolator->getSize(), interpolator->xs(), interpolator->ys(), x);
    return nxoNoErr;
}
