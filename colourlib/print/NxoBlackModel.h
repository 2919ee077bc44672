// The library's black model between CMYK and CMY, in percent, and its limited
// inverse: black counts with the weight 0.8 and 0.2 of the grey component
// min(C, M, Y) is taken off. The general converter goes through it for every
// CMYK or folded n-colour source and for CMYK targets; the CMYK separation
// builds its black generation on the limited inverse.
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>

// The damping of dark neutral tones that a separation derives for its ink
// maxima (the last fields of the separation settings, in this order).
struct NxoGreyReduction {
    std::int32_t enabled;
    double strength; // 0..0.8: share taken off at the peak
    double peak;     // percent: the grey level where it was found necessary
};

// out[0..2] = the CMY that prints like the CMYK, each limited to 0..100.
void nxoCMYKToCMY(double C, double M, double Y, double K, double* out);
// out[0..2] = (1 - K / 100) channel + K: black laid over each channel.
void nxoCMYKToCMYAdditive(double C, double M, double Y, double K, double* out);

// out[0..3] = the CMYK with the black K (limited to 0..MaxK) that prints like
// the CMY, for the ink maxima MaxC, MaxM, MaxY, MaxK: the share of the grey
// that the darkest printable grey cannot reach is held back and the grey is
// balanced to the maxima; each channel limited to 0..100. With an enabled
// reduction the outputs are then damped around its peak and scaled down to
// the sum of the maxima where they exceed it. out may be an input array.
void nxoCMYToCMYKLimited(double C, double M, double Y, double K, const double* maxima, double* out,
                         const NxoGreyReduction* reduction);
// nxoCMYToCMYKLimited with maxima of 100 % and no reduction: the exact inverse
// of nxoCMYKToCMY. Returns 0.
NxoErr nxoCMYToCMYK(double C, double M, double Y, double K, double* out);

// A tent over the grey axis, 1 at the peak (limited to 0.5..0.95, 0.9 for 0)
// and 0 at white and at full ink: (vC vM vY)^(1/6) of the channels' tents.
double nxoGreyTentWeight(double C, double M, double Y, double peak);

// The CMYK again with its black scaled to blackMax and the CMY held to a
// budget of min(cmyBudget, totalLimit - blackMax) (not below 0) in equal
// thirds, through the black model. out may be an input array.
void nxoReseparateCMYK(double C, double M, double Y, double K, double blackMax, double cmyBudget, double totalLimit,
                       double* out);
