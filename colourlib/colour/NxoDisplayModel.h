// The display characterisation model: an additive RGB display described by
// three tone curves (device value to normalised channel response, sampled at
// 101 positions) and a 3x3 primary matrix (linear response on the 0..100
// scale to XYZ). Built from measurements in several ways; the display
// calibration (NxoDisplayCalibration.h) is its main user.
#pragma once

#include "foundation/NxoFileSpec.h"
#include "foundation/NxoResult.h"

#include <array>

class TestChartDataInterface;
struct NxoDeviceModel;

constexpr int nxoDisplayCurvePoints = 101;

class NxoDisplayModel {
public:
    // Power curves of gamma 1 and an identity matrix.
    NxoDisplayModel();

    // Device values 0..255 to channel responses 0..1 (x 255 for the second).
    void deviceToLinear(double r, double g, double b, double* out) const;
    void deviceToLinear255(double r, double g, double b, double* out) const;
    // Channel responses 0..1 to device values 0..255; nothing for a null out.
    void linearToDevice(const double* linear, double* out) const;
    void linearToDeviceValues(double r, double g, double b, double* out) const;
    // XYZ = matrix x (100 x responses); nothing (and 0) for a null out.
    NxoErr deviceToXYZ(double r, double g, double b, double* xyz) const;
    void xyzToDevice(const double* xyz, double* device) const;
    // As xyzToDevice, with the responses scaled so that the largest equals
    // scale.
    void xyzToDeviceScaled(const double* xyz, double scale, double* device) const;
    // Linear triples on the 0..100 scale; nothing for a null out.
    void linearToXYZ(const double* linear, double* xyz) const;
    void xyzToLinear(const double* xyz, double* linear) const;

    // Per-channel gamma through the 50 % sample; each out may be null.
    void gammas(double* red, double* green, double* blue) const;
    void setGammaCurves(double red, double green, double blue);
    // The matrix from the XYZ of the three primaries; 20104 when singular
    // (the model is then unchanged).
    NxoErr setPrimaries(const double* red, const double* green, const double* blue);
    // Primaries, then power curves whose gammas go through the 50 % grey.
    NxoErr setFromPrimariesAndGrey(const double* red, const double* green, const double* blue, const double* grey);
    // From a fitted device characterisation model: its black and primaries
    // (the primaries scaled to add up to D50) and each channel's curve, the
    // distance of the channel's colour from black relative to the full
    // channel's, at the 101 positions. 20003 for a null model, 20104 when a
    // primary sits on black or the primaries are singular, 20003 for a model
    // that predicts colours that are not finite; the model's codes. The
    // display model is unchanged on every failure.
    NxoErr setFromDeviceModel(const NxoDeviceModel* model);
    // A device characterisation model fitted to the two sets ('RGB ' device
    // values 0..255, measured colours in any colorimetric signature), then
    // setFromDeviceModel. 20003 for a null set, 20703 for sets of different
    // patch counts, 20704 for a device set that is not 'RGB ' or a measured
    // set that is not colorimetric; the fit's codes.
    NxoErr setFromCharacterisation(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet);
    // Primaries that take the three device colours (rows of three, 0..255)
    // to their measured XYZ; each output may be null. 20104 when the
    // colours' responses are not independent.
    NxoErr primariesFromThreeColours(const double device[3][3], const double measured[3][3], double* red, double* green,
                                     double* blue) const;
    // The primaries of primariesFromThreeColours brought into the surface
    // colours (nxoClampAndClipPrimaries), scaled to add up to D50 and set;
    // the first failure's code, the model then unchanged.
    NxoErr setPrimariesFromThreeColours(const double device[3][3], const double measured[3][3]);
    // Sum of the three squared CIELAB differences between the model's XYZ
    // of the device colours and their measured XYZ; out may be null.
    NxoErr squaredError(const double device[3][3], const double measured[3][3], double* out) const;
    // Primaries from the three colours, each measured colour perturbed in
    // LCh, the candidates nearest the reference primaries kept.
    NxoErr refinePrimaries(const double device[3][3], const double measured[3][3]);
    // Curves through black (0), 25 %, 50 %, 75 % and white (1): five XYZ.
    NxoErr setCurvesFromQuarterTones(const double xyz[5][3]);
    // Curves through a neutral ramp of n XYZ from black to white (n >= 2),
    // by the gamma-and-shift model or by a cubic spline.
    NxoErr setCurvesFromRamp(int n, const double (*xyz)[3]);
    NxoErr setCurvesFromRampSpline(int n, const double (*xyz)[3]);

    // Writes a matrix/TRC display profile of the model to spec, its 'vcgt'
    // the current ramp of the monitor (a position in the monitor list). A
    // null copyright writes the library's default. The first failing step's
    // code; nothing is saved after a failure. Defined in the profile layer
    // (profiles/NxoDisplayModelProfile.cpp).
    NxoErr saveProfile(NxoFileSpec spec, const char* copyright, int monitor) const;

    const double* matrix() const { return matrix_; }

private:
    NxoErr setCurvesFromRampBy(int n, const double (*xyz)[3], bool spline);
    // The curves through n points (x, response per channel), clamped to 0..1.
    NxoErr setCurvesFromPoints(int n, const double* xs, const std::array<double, 3>* ys, bool spline);

    double x_[nxoDisplayCurvePoints];
    double curves_[3][nxoDisplayCurvePoints];
    double matrix_[9];
    double inverse_[9];
};
