/*
 * Stores an ink's gradation samples, points and coverages, in fixed 100-slot arrays with a live
 * count. The samples can be saved to and loaded from a parameter tree or file, and the coverages
 * can be refilled from a tone curve. The count bounds every copy made by get, setPoints and
 * setCoverages, so it must be set before arrays are copied in. resample fits a spline through
 * another record's samples and evaluates it at this record's own points through evaluateCurve.
 * writeFile and readFile use a temporary tree that TreePtr disposes on every return.
 */
#include "print/NxoGradationSampling.h"

#include "colour/NxoColourErrors.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoParamText.h"
#include "foundation/NxoParamValues.h"

#include <cstring>
#include <memory>

namespace {

// The default points of counts 1 to 11.
constexpr double defaultPoints[11][11] = {
    {100},
    {0, 100},
    {0, 50, 100},
    {0, 40, 80, 100},
    {0, 25, 50, 75, 100},
    {0, 20, 40, 60, 80, 100},
    {0, 15, 30, 50, 70, 85, 100},
    {0, 10, 25, 40, 60, 75, 90, 100},
    {0, 10, 20, 35, 50, 65, 80, 90, 100},
    {0, 10, 20, 30, 40, 60, 70, 80, 90, 100},
    {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
};

struct TreeDeleter {
    void operator()(NxoParamTree* tree) const { nxoParamTreeDispose(tree, 1); }
};
using TreePtr = std::unique_ptr<NxoParamTree, TreeDeleter>;

struct CurvesDeleter {
    void operator()(NxoToneCurves* curves) const { nxoFreePtr(curves); }
};

} // namespace

void NxoGradationSampling::init()
{
    std::memset(points, 0, sizeof points);
    std::memset(coverages, 0, sizeof coverages);
    pointCount = 0;
}

double NxoGradationSampling::point(int i) const
{
    // Indices outside the samples read as the ends of the range: point(-1) is 0 and point(count)
    // is 100, so neighbours of the first and last sample can be read without bounds checks.
    return i < 0 ? 0 : i >= pointCount ? 100 : points[i];
}

double NxoGradationSampling::coverage(int i) const
{
    return i < 0 ? 0 : i >= pointCount ? 100 : coverages[i];
}

void NxoGradationSampling::get(double* pointsOut, double* coveragesOut, int* countOut) const
{
    if (pointsOut)
        std::memcpy(pointsOut, points, sizeof(double) * std::size_t(pointCount));
    if (coveragesOut)
        std::memcpy(coveragesOut, coverages, sizeof(double) * std::size_t(pointCount));
    if (countOut)
        *countOut = pointCount;
}

NxoErr NxoGradationSampling::set(const double* newPoints, const double* newCoverages, int newCount)
{
    if (newCount < 0 || newCount > nxoGradationMaxPoints)
        return nxoErrBadArgument;
    // The count changes even when both arrays are null. Raising it from 3 to 5 that way exposes
    // whatever slots 3 and 4 already hold, which is zero after init.
    pointCount = newCount;
    if (newPoints)
        setPoints(newPoints);
    if (newCoverages)
        setCoverages(newCoverages);
    return nxoNoErr;
}

void NxoGradationSampling::setPoints(const double* values)
{
    // Copies exactly pointCount values, so the source must hold at least that many.
    std::memcpy(points, values, sizeof(double) * std::size_t(pointCount));
}

void NxoGradationSampling::setCoverages(const double* values)
{
    std::memcpy(coverages, values, sizeof(double) * std::size_t(pointCount));
}

NxoErr NxoGradationSampling::useDefaultPoints()
{
    if (pointCount < 1 || pointCount > 11)
        return nxoErrBadArgument;
    setPoints(defaultPoints[pointCount - 1]);
    return nxoNoErr;
}

void NxoGradationSampling::copyFrom(const NxoGradationSampling& other)
{
    // A whole-object byte copy, valid because the record holds only arrays of doubles and an int.
    std::memcpy(this, &other, sizeof *this);
}

NxoErr NxoGradationSampling::resample(const NxoGradationSampling& source)
{
    std::unique_ptr<NxoToneCurves, CurvesDeleter> curves(
        static_cast<NxoToneCurves*>(nxoAllocPtr(sizeof(NxoToneCurves))));
    if (!curves)
        return nxoErrNoMemory;
    // Builds a spline with source.pointCount knots on a two-channel signature; only channel 0 is
    // filled and evaluated. curves is released by CurvesDeleter on every return.
    if (const NxoErr err = curves->initSpline(nxoNColorSignature(2), source.pointCount, 0))
        return err;
    for (int i = 0; i < source.pointCount; ++i) {
        curves->x[0][i] = source.points[i];
        curves->y[0][i] = source.coverages[i];
    }
    // Evaluation uses this record's points and count, not the source's, so both records may have
    // different point sets.
    return evaluateCurve(*curves, 0);
}

NxoErr NxoGradationSampling::evaluateCurve(NxoToneCurves& curves, int channel)
{
    // If the update fails, the coverages are left untouched.
    if (const NxoErr err = curves.update(channel))
        return err;
    for (int i = 0; i < pointCount; ++i)
        coverages[i] = curves.evaluate(points[i], channel);
    return nxoNoErr;
}

NxoErr NxoGradationSampling::write(NxoParamTree* tree) const
{
    NxoErr err = nxoParamSetDouble(tree, "GradationSamplingPointsCount", pointCount);
    NxoParamTree* group = nullptr;
    if (!err)
        err = (group = nxoParamTreeGroup(tree, "GradationSamplingPoints")) ? nxoNoErr : nxoErrNoMemory;
    if (!err)
        err = nxoParamSetIndexedDoubles(group, pointCount, points);
    if (!err)
        err = (group = nxoParamTreeGroup(tree, "GradationInkCoverages")) ? nxoNoErr : nxoErrNoMemory;
    if (!err)
        err = nxoParamSetIndexedDoubles(group, pointCount, coverages);
    return err;
}

NxoErr NxoGradationSampling::read(const NxoParamTree* tree)
{
    // The count entry must exist with string type. It is then parsed as a double, with -1 as the
    // default so that a value that does not parse fails the range check below.
    if (nxoParamTreeTypeOf(tree, "GradationSamplingPointsCount") != nxoParamString)
        return nxoErrDataConversion;
    const double stored = nxoParamGetDouble(tree, "GradationSamplingPointsCount", -1);
    // The negated form also rejects NaN. Fractions are truncated later, so 99.5 is accepted as 99.
    if (!(stored >= 0 && stored < nxoGradationMaxPoints + 1))
        return nxoErrBadArgument;
    const NxoParamTree* pointGroup = nxoParamTreeFindGroup(tree, "GradationSamplingPoints");
    const NxoParamTree* coverageGroup = nxoParamTreeFindGroup(tree, "GradationInkCoverages");
    if (!pointGroup || !coverageGroup)
        return nxoErrDataConversion;
    // The count is assigned only after both groups were found, so an early return leaves the
    // record as it was.
    pointCount = int(stored);
    nxoParamGetIndexedDoubles(pointGroup, pointCount, points);
    nxoParamGetIndexedDoubles(coverageGroup, pointCount, coverages);
    return nxoNoErr;
}

NxoErr NxoGradationSampling::writeFile(const char* path) const
{
    TreePtr tree(nxoParamTreeNew());
    if (!tree)
        return nxoErrNoMemory;
    const NxoErr err = write(tree.get());
    // If building the tree fails, no file is written.
    return err ? err : nxoParamTreeWriteFile(tree.get(), path);
}

NxoErr NxoGradationSampling::readFile(const char* path)
{
    TreePtr tree(nxoParamTreeNew());
    if (!tree)
        return nxoErrNoMemory;
    const NxoErr err = nxoParamTreeReadFile(tree.get(), path);
    return err ? err : read(tree.get());
}
