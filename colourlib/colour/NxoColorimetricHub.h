// The colorimetric conversion hub: three doubles from one colorimetric
// signature to another, through CIE XYZ relative to the library's fixed
// connection white W = D50 (96.42, 100, 82.49), except for the direct
// polar/cartesian shortcuts. The building blocks are public as well. Nothing
// here allocates or keeps state; the only state read is W and the default
// CIECAM02 models. Input and output may be the same array.
#pragma once

#include "colour/NxoSignatures.h"
#include "foundation/NxoResult.h"

// Converts values (three doubles) into out. 0, or 20704 when either
// signature is not one the hub handles (out then holds the copied input when
// the source failed, the XYZ when the target failed). Equal signatures copy
// and return 0, even for signatures the hub does not know.
NxoErr nxoConvertColorimetric(NxoSignature from, const double* values, NxoSignature to, double* out);

// CIELAB and CIELUV against an explicit white.
void nxoXYZToLab(double X, double Y, double Z, double* out, double Xw, double Yw, double Zw);
void nxoLabToXYZ(double L, double a, double b, double* out, double Xw, double Yw, double Zw);
void nxoXYZToLuv(double X, double Y, double Z, double* out, double Xw, double Yw, double Zw);
void nxoLuvToXYZ(double L, double u, double v, double* out, double Xw, double Yw, double Zw);
// Y and chromaticity; black takes the white's chromaticity.
void nxoXYZToYxy(double X, double Y, double Z, double* outY, double* outx, double* outy);
void nxoYxyToXYZ(double Y, double x, double y, double* outX, double* outY, double* outZ);
// Chroma and hue angle in degrees (0..360); either output may be null.
void nxoCartesianToPolar(double a, double b, double* outChroma, double* outHue);
void nxoPolarToCartesian(double chroma, double hue, double* outA, double* outB);
void nxoJabToJMh(double J, double a, double b, double* out);
void nxoJMhToJab(double J, double M, double h, double* out);

// The CIELAB function's constants: its linear part's slope (whose inverse
// is exactly 1 / 7.787, so that dark colours come back unchanged; 108/841 =
// 0.1284185..., the slope of the other CIE rounding, would leave 5 parts in
// a million), offset, and where the inverse's linear part ends.
constexpr double nxoLabKappa = 7.787;
constexpr double nxoLabInverseKappa = 1.0 / nxoLabKappa;
constexpr double nxoLabSixteenOver116 = 0.13793103448275862;
constexpr double nxoLabSixOver29 = 0.20689655172413793;

// The CIELAB function and its inverse; lightness from Y (white 100) and back.
double nxoLabF(double t);
double nxoLabFInverse(double u);
// Lab from the CIELAB function of X, Y and Z over the white's.
void nxoLabOfF(double fx, double fy, double fz, double* out);
double nxoYToL(double Y);
double nxoLToY(double L);
// ln(1 + 12 t) / ln 13 for t > 0, 10 t otherwise; and its inverse.
double nxoLogCompress(double t);
double nxoLogExpand(double t);

// The square-root opponent space and the logarithmic XYZ, against a white.
void nxoXYZToNxo(const double* xyz, double* out, const double* white);
void nxoNxoToXYZ(const double* nxo, double* out, const double* white);
void nxoXYZToNxox(const double* xyz, double* out, const double* white);
void nxoNxoxToXYZ(const double* nxox, double* out, const double* white);
// The remaining spaces, against W.
void nxoXYZToCie1(const double* xyz, double* out);
void nxoCie1ToXYZ(const double* cie1, double* out);
void nxoXYZToLMSh(const double* xyz, double* out);
void nxoLMShToXYZ(const double* lms, double* out);
void nxoXYZToLMSj(const double* xyz, double* out);
void nxoLMSjToXYZ(const double* lms, double* out);
void nxoXYZToRGB2(const double* xyz, double* out);
void nxoRGB2ToXYZ(const double* rgb, double* out);
void nxoXYZToJMh2(const double* xyz, double* out);
// Negative XYZ become 0; Y above 100 scales all three down to Y = 100.
void nxoJMh2ToXYZ(const double* jmh, double* out);
// CIELAB lightness, chroma and hue to the CMC-like 'LChm' space.
void nxoLChToLChm(double L, double C, double h, double* out);

// out = value x whiteTo / whiteFrom channel by channel; returns whiteFrom.
const double* nxoScaleByWhites(const double* whiteFrom, const double* value, const double* whiteTo, double* out);
// The colour to XYZ, scaled between the whites, and back; the first
// non-zero code.
NxoErr nxoAdaptByWhites(NxoSignature signature, const double* whiteFrom, const double* values, const double* whiteTo,
                        double* out);
// Maps each channel linearly so that fromBlack goes to toBlack and fromWhite
// to toWhite; a channel whose from-black and from-white differ by at most
// 1.2e-7 is left unchanged. Returns 0.
NxoErr nxoMapBlackWhite(double* xyz, const double* fromBlack, const double* fromWhite, const double* toBlack,
                        const double* toWhite);
// CIECAM02 lightness of the neutral X = Y = Z = value under the default model.
double nxoAppearanceGreyLightness(double value);
