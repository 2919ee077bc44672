/*
 * Implements the interpolator hierarchy. BasicInterpolator owns the x and y arrays and the point
 * count. SplineInterpolator and GammaShiftInterpolator each add coefficient arrays of the same
 * length, which prepare fills from the points and evaluate reads. A subclass setSize allocates its
 * own arrays first and then calls the base, so count_ changes only after every allocation has
 * succeeded. nxoLinearEvaluate reads a BasicInterpolator's points directly and needs no prepare.
 */
#include "foundation/numerics/NxoInterpolators.h"

#include "foundation/numerics/NxoGammaCurves.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoSpline.h"

#include <cstdint>
#include <new>

void Interpolator::release()
{
    // The object must have been created with new, and nothing may touch it after this call.
    delete this;
}

namespace {

// count zeroed doubles, or null (also when the byte size exceeds 32 bits).
std::unique_ptr<double[]> allocate(int count)
{
    // The limit keeps the byte count within 32 bits. The trailing () zeroes the new doubles.
    if (count < 0 || static_cast<std::uint64_t>(count) * sizeof(double) > UINT32_MAX)
        return nullptr;
    // A count of 0 still allocates one element, so setSize(0) leaves arrays that are not null.
    return std::unique_ptr<double[]>(new (std::nothrow) double[count > 0 ? count : 1]());
}

} // namespace

bool BasicInterpolator::reallocate(int count, std::initializer_list<std::unique_ptr<double[]>*> arrays)
{
    // All old arrays go first, so that the new ones need not fit beside them.
    for (std::unique_ptr<double[]>* array : arrays)
        array->reset();
    bool complete = true;
    for (std::unique_ptr<double[]>* array : arrays) {
        *array = allocate(count);
        // Every array is still attempted after a failure; any that failed stays null.
        complete = complete && *array;
    }
    return complete;
}

NxoErr BasicInterpolator::setSize(int count)
{
    if (count < 0)
        return nxoErrBadArgument;
    if (!reallocate(count, {&xs_, &ys_}))
        return nxoErrNoMemory;
    // count_ is updated only after both point arrays exist.
    count_ = count;
    return nxoNoErr;
}

int BasicInterpolator::getSize() const
{
    return count_;
}

NxoErr BasicInterpolator::setPoint(int index, double x, double y)
{
    // This check also rejects calls made before any setSize, or after a failed one.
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
    if (!reallocate(count, {&a_, &b_, &c_, &d_}))
        return nxoErrNoMemory;
    // The coefficient arrays are resized before the points, so a failure here leaves count_
    // unchanged.
    return BasicInterpolator::setSize(count);
}

NxoErr SplineInterpolator::prepare()
{
    // The coefficient arrays are missing after a failed setSize.
    if (!a_ || !b_ || !c_ || !d_ || !xs() || getSize() < 2)
        return nxoErrMatrixOrder;
    // A spline through getSize() points has getSize() - 1 intervals.
    return nxoSplineCoefficients(getSize() - 1, xs(), ys(), 1.0, 1.0, nxoSplineNotAKnot, a_.get(), b_.get(), c_.get(),
                                 d_.get());
}

NxoErr SplineInterpolator::evaluate(double x, double* y)
{
    // Evaluation needs at least two points, which make one interval.
    if (!a_ || !xs() || getSize() < 2)
        return nxoErrMatrixOrder;
    return nxoSplineEval(getSize() - 1, xs(), a_.get(), b_.get(), c_.get(), d_.get(), x, y);
}

NxoErr GammaShiftInterpolator::setSize(int count)
{
    if (count < 0)
        return nxoErrBadArgument;
    if (!reallocate(count, {&gamma_, &shift_}))
        return nxoErrNoMemory;
    return BasicInterpolator::setSize(count);
}

NxoErr GammaShiftInterpolator::prepare()
{
    // prepare returns 0 even when the arrays are missing; evaluate then reports the error.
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
