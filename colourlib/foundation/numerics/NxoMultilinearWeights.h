// Corner weights of a deformed hypercube cell whose 2^n corners (n values
// each, corner index bit k for coordinate k) surround the target at the
// origin.
#pragma once

#include "foundation/NxoResult.h"

// Largest dimension of the corner weights (2^n corners).
constexpr int nxoMultilinearMaxDimension = 12;

// The weights under which every multilinear function on the reference cube
// [-1, 1]^n takes, at the weighted corners, its value at the origin: they
// sum to 1 and reproduce the target. 0, 20003 (n outside 1..12), 21002 or
// the inversion's code.
NxoErr nxoMultilinearWeights(int n, const double* corners, double* w);
// nxoMultilinearWeights, then the squared length of the mix when asked for.
NxoErr nxoMultilinearWeightsChecked(int n, const double* corners, double* w, double* lengthSq);

// Recursive approximation: each half of the cell along the last coordinate
// is weighted on its own, then the two halves are mixed where the segment
// between their weighted points crosses 0 in that coordinate. Corner j lies
// at corners + stride * j. 0 (20003 for n outside 0..12).
NxoErr nxoCornerWeights(int n, const double* corners, int stride, double* w);
// nxoCornerWeights with stride n, then the squared length when asked for.
NxoErr nxoCornerWeightsChecked(int n, const double* corners, double* w, double* lengthSq);
