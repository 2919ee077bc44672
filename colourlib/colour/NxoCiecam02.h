// CIECAM02 colour appearance (CIE 159): built once for a set of viewing
// conditions, it turns XYZ into lightness J, colourfulness M and hue angle h
// and back. It departs from the publication in a few places: adapted cone
// responses below 20 are bent by a linear function (so that black has a
// finite, invertible appearance), negative responses are compressed
// symmetrically, the forward result carries M rather than C, and divisions
// by small values are guarded.
#pragma once

#include "foundation/NxoResult.h"

#include <array>

using NxoTriple = std::array<double, 3>;

class NxoCiecam02 {
public:
    // Average surround (c 0.69, Nc 1, F 1), La 31.83 cd/m2, white D50
    // (96.42, 100, 82.49), Yb 20 and complete adaptation (D = 1).
    NxoCiecam02();

    // viewing: La, Xw, Yw, Zw, Yb and a spare value that the model keeps but
    // never reads; surround: c, Nc, F. D = 1 when completeAdaptation is set,
    // else the CIE formula. Recomputes every derived field; returns 0.
    NxoErr setViewingConditions(const double* viewing, const double* surround, bool completeAdaptation);

    void forward(const double* xyz, double* jmh) const;
    void forwardScaled(const double* xyz, double* jmh) const;
    void inverse(const double* jmh, double* xyz) const;
    void inverseScaled(const double* jmh, double* xyz) const;
    NxoTriple forwardValue(const double* xyz) const;
    NxoTriple inverseValue(const double* jmh) const;
    NxoTriple forwardScaledValue(const double* xyz) const;
    NxoTriple inverseScaledValue(const double* jmh) const;

    // J of the neutral X = Y = Z = x.
    double greyLightness(double x) const;
    double greyLightnessScaled(double x) const;
    // Y of the neutral with lightness J, at least 0.
    double greyLuminance(double j) const;
    double greyLuminanceScaled(double j) const;

    // Surround and viewing conditions as passed in.
    double c = 0, Nc = 0, F = 0;
    double La = 0, Xw = 0, Yw = 0, Zw = 0, Yb = 0, spare = 0;
    // CAT02 response of the white, Hunt-Pointer-Estevez response of the
    // adapted white and its compressed form, the adapted white.
    double Rw = 0, Gw = 0, Bw = 0;
    double Rpw = 0, Gpw = 0, Bpw = 0;
    double Rpaw = 0, Gpaw = 0, Bpaw = 0;
    double Rwc = 0, Gwc = 0, Bwc = 0;
    double D = 0;
    double k = 0;
    double FL = 0;
    double n = 0;
    double Nbb = 0, Ncb = 0;
    double z = 0;
    double Aw = 0;
    double inputScale = 1, outputScale = 1;
    double chromaFactor = 0;
    double inverseCz = 0;
    double hundredOverFL = 0;
    double FL4 = 0, inverseFL4 = 0;
    double inverseDR = 0, DR = 0, inverseDG = 0, DG = 0, inverseDB = 0, DB = 0;

private:
    // Forward steps 1 to 3: the compressed responses R'a, G'a, B'a.
    void compressedResponses(const double* xyz, double* rgbA) const;
    // The inverse's last steps from compressed responses back to XYZ.
    void xyzFromCompressed(const double* rgbA, double* xyz) const;
};

// Hue quadrature H (0..400) of a hue angle, and back (20.14..380.14).
double nxoHueQuadrature(double h);
double nxoHueFromQuadrature(double H);
// Post-adaptation compression of three responses; negative ones mirrored.
void nxoCiecam02Compress(const double* in, double FL, double* out);
// out_i = (D x Yw / W_i + 1 - D) x in_i.
void nxoCiecam02VonKries(const double* in, double Yw, double Rw, double Gw, double Bw, double D, double* out);
// The CAT02 matrix, its inverse, Hunt-Pointer-Estevez after the CAT02
// inverse, and that one's inverse. out may be in.
void nxoCat02FromXYZ(const double* in, double* out);
void nxoXYZFromCat02(const double* in, double* out);
void nxoHpeFromCat02(const double* in, double* out);
void nxoCat02FromHpe(const double* in, double* out);
// The value, or 1e-17 when it is below 1e-17.
double nxoAtLeastTiny(double x);
// |x| and its sign (-1 for negative values, else 1).
void nxoSignSplit(double x, double* magnitude, double* sign);

// The two process-wide models with the default viewing conditions, built
// before main: the first serves the hub's 'JMh2' and 'Jab2' conversions, the
// second the appearance lightness of neutrals.
const NxoCiecam02& nxoDefaultCiecam02();
const NxoCiecam02& nxoGreyCiecam02();
