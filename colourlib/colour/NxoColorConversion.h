// The general colour converter: one colour between any two signatures,
// device spaces included. Device spaces (grey, RGB, CMY, CMYK, HSV, HLS,
// n-colour, densities) meet the colorimetric spaces through a fixed display
// model, a 3 x 3 matrix with gamma 2.0 relative to the connection white;
// colorimetric pairs go to the hub. The device-space formulas are public.
#pragma once

#include "colour/NxoSignatures.h"
#include "foundation/NxoResult.h"

// The channels of one colour. Sixteen slots, so that the widest n-colour
// spaces ('FCLR', 15 channels) travel whole; channels beyond a signature's
// count are carried along unchanged.
struct NxoColorValues {
    double v[16];
};

// Converts values from one signature to another into out. 0, 20003 for a
// null out, 20704 for a target it cannot reach (out then holds the
// intermediate values); the hub's codes pass through.
NxoErr nxoConvertColor(NxoSignature from, NxoColorValues values, NxoSignature to, NxoColorValues* out);

// The display model's matrices (rows): device RGB to XYZ relative to the
// white, and its inverse.
extern const double nxoDisplayRGBToXYZ[9];
extern const double nxoDisplayXYZToRGB[9];
constexpr double nxoDisplayGamma = 2.0;

// XYZ to RGB 0..255: v = XYZ / white (a zero white channel gives 3.4e38),
// v = matrix x v, positive components raised to 1 / gamma, times 255.
void nxoXYZToRGB(double X, double Y, double Z, double Xw, double Yw, double Zw, const double* matrix, double gamma,
                 double* out);
// The same with one gamma per channel; no gamma at all when gammas is null.
void nxoXYZToRGBGammas(double X, double Y, double Z, double Xw, double Yw, double Zw, const double* matrix,
                       const double* gammas, double* out);
// RGB 0..255 to XYZ: positive components of RGB / 255 raised to gamma, the
// matrix, times the white.
void nxoRGBToXYZ(const double* matrix, double gamma, double R, double G, double B, double* out, double Xw, double Yw,
                 double Zw);
// The same with the gamma behind a pointer (its first entry serves all
// three channels); no gamma when it is null.
void nxoRGBToXYZGamma(const double* matrix, const double* gamma, double R, double G, double B, double* out, double Xw,
                      double Yw, double Zw);

// HSV and HLS: hue in degrees; saturation, value and lightness in 0..1 for
// the *01 forms and in percent for the others. RGB in 0..255. Each returns
// 0; in and out may be the same array.
NxoErr nxoRGBToHSV01(const double* rgb, double* out);
NxoErr nxoHSV01ToRGB(const double* hsv, double* out);
NxoErr nxoRGBToHLS01(const double* rgb, double* out);
NxoErr nxoHLS01ToRGB(const double* hls, double* out);
NxoErr nxoRGBToHSV(const double* rgb, double* out);
NxoErr nxoHSVToRGB(const double* hsv, double* out);
NxoErr nxoRGBToHLS(const double* rgb, double* out);
NxoErr nxoHLSToRGB(const double* hls, double* out);

// C = 100 - R x 100/255 and likewise; R = 255 - 2.55 C and likewise.
void nxoRGBToCMY(double R, double G, double B, double* out);
void nxoCMYToRGB(double C, double M, double Y, double* out);

// The white of a signature: 'Lab ' (100, 0, 0) converted by the hub for a
// colorimetric one, (255, 255, 255) for 'RGB ', zeros for every other.
NxoErr nxoWhiteColor(NxoSignature signature, NxoColorValues* out);
