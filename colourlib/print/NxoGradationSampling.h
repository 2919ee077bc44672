// The gradation sampling of an ink: up to 100 sampling points (nominal ink
// amounts in percent) with the ink coverage measured or wanted at each.
//
// Parameter tree form: "GradationSamplingPointsCount" (the count as a
// double) and the groups "GradationSamplingPoints" and
// "GradationInkCoverages" with the entries "0", "1", ...
#pragma once

#include "foundation/NxoParamTree.h"
#include "foundation/NxoResult.h"
#include "print/NxoChannelToneCurves.h"

constexpr int nxoGradationMaxPoints = 100;

struct NxoGradationSampling {
    double points[nxoGradationMaxPoints];
    double coverages[nxoGradationMaxPoints];
    int pointCount;

    void init();
    int count() const { return pointCount; }
    // Below 0: 0; at or above the count: 100.
    double point(int i) const;
    double coverage(int i) const;
    // Any output may be null.
    void get(double* pointsOut, double* coveragesOut, int* countOut) const;
    // Either array may be null (that part stays); 20003 for a count outside 0..100.
    NxoErr set(const double* newPoints, const double* newCoverages, int newCount);
    void setPoints(const double* values);
    void setCoverages(const double* values);
    // The default points of the count (1..11, else 20003); coverages stay.
    NxoErr useDefaultPoints();
    void copyFrom(const NxoGradationSampling& other);
    // This record's coverages at its points from the natural cubic spline
    // through the source's samples (clamped to 0..100). 21002 without memory;
    // the tone curve's errors (20003, 20103) for source samples it refuses.
    NxoErr resample(const NxoGradationSampling& source);
    // This record's coverages become the curve's values at its points, after
    // the curve's update of the channel succeeded (its error otherwise).
    NxoErr evaluateCurve(NxoToneCurves& curves, int channel);

    // The first error ends the write.
    NxoErr write(NxoParamTree* tree) const;
    // 20203 for a missing key or group, 20003 for a count outside 0..100;
    // nothing is changed then.
    NxoErr read(const NxoParamTree* tree);
    NxoErr writeFile(const char* path) const;
    NxoErr readFile(const char* path);
};
