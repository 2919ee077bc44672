// Transfer curves derived from a characterised chart: a device-value set and
// the measured set of the same patches. The measured colour of any device
// colour is interpolated from the chart (nxoNeighbourInterpolateSimple), so
// single-channel ramps can be sampled at any resolution.
#pragma once

#include "charts/NxoChartData.h"
#include "print/NxoTransferCurves.h"

#include <memory>

// The measured set as colours: a spectral ('spkt') set converted to 'Lab '
// under D50 with the default observer, any other set as it is.
class NxoMeasuredColours {
public:
    // 20003 for a null set; 21002 when the conversion fails.
    NxoErr init(const TestChartDataInterface* measured);
    const TestChartDataInterface* set() const { return set_; }

private:
    struct Deleter {
        void operator()(TestChartDataImplementation* set) const { nxoDeleteChartData(set); }
    };
    std::unique_ptr<TestChartDataImplementation, Deleter> converted_;
    const TestChartDataInterface* set_ = nullptr;
};

// The predicted colour of a device colour (values of the device set's
// channels): interpolated from the chart, then converted to `signature`.
// 20003 for null arguments; the interpolation's and the converter's codes.
NxoErr nxoPredictChartColour(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                             const double* device, NxoSignature signature, NxoColorValues* out);
// X + Y + Z of the predicted colour.
NxoErr nxoPredictedXYZSum(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                          const double* device, double* out);

// Clamps v[0] to at least lo and v[n-1] to at most hi, then works in from both
// ends towards the middle (the middle entry of an odd n stays): v[i] at least
// v[i-1] + step and v[n-1-i] at most v[n-i] - step, step = minimum / (n - 1).
// 20003 for no array or n < 1.
NxoErr nxoEnforceMinStepRange(double* v, int n, double lo, double hi, double minimum);

// The builders overwrite the whole set (releasing a linearisation block it
// held) only when they succeed; on failure the set is unchanged.

// Luminance ramps: type 1, 51 points per device channel; x the bent ramp
// (bend -0.13 for 'RGB ', else +0.13), y the predicted X + Y + Z of the
// channel alone at that level, from all channels at 0 (y 0) to the channel at
// full scale (y 1; full scale 255 for 'RGB ', else 100). 20003 for null sets,
// a device space of more than ten channels or a channel whose full scale
// predicts the same sum as zero; prediction codes.
NxoErr nxoTransferCurvesFromRamps(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                                  NxoTransferCurves* curves);

// Perceptual ramps: type 1, origin 0, 51 points per device channel from the
// colour differences along each channel's ramp (nxoRampDistanceCurve), sorted,
// tidied and normalised to run from 0 to 1. 20003 as above and for a channel
// that never changes the colour; prediction codes.
NxoErr nxoTransferCurvesPerceptual(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                                   NxoTransferCurves* curves);

// Channel k's ramp from every channel at its minimum: x[j] the n even device
// values over the channel's range, y[j] = D d0 / (d0 + d1) with d0, d1 the
// Lab distances of x[j]'s colour from the ramp's two ends and D theirs; the
// points 1..3 are then blended towards the straight line. The plain form
// leaves them. 20003 for null arguments, n < 2 or k outside the channels.
NxoErr nxoRampDistanceCurve(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet, int k,
                            int n, double* x, double* y);
NxoErr nxoRampDistanceCurvePlain(const TestChartDataInterface* deviceSet, const TestChartDataInterface* measuredSet,
                                 int k, int n, double* x, double* y);

// Limits the curve's deviation (0.1), sorts it and gives its inner points a
// minimum step (weight 0.3, fraction 0.1); the first failing code.
NxoErr nxoTidyRampCurve(int n, double* y);

// Removes patch 0 n times; 20003 for a null set; the set's codes.
NxoErr nxoDropFirstPatches(TestChartDataInterface* set, int n);
