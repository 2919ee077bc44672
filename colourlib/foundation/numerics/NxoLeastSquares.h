// Linear least squares by the normal equations, with two ways of surviving
// a singular system: dropping trailing basis vectors, or trying subsets.
//
// Basis vectors: k vectors of n samples each, vector i at basis + i * n.
// Weights (n values, or null for all 1) enter the normal equations once:
// G[i][j] = sum w b_i b_j, rhs[i] = sum w b_i data.
#pragma once

#include "foundation/NxoResult.h"

// Solves for the k coefficients. A failed inversion of the Gram matrix is
// tried again by Gauss-Jordan when retry is set; with drop set the last basis
// vector is then dropped (its coefficient stays 0) until a system inverts.
// 0 on success; the last inversion's code (20103, 20104) when none did, with
// the coefficients 0; 20003 for bad sizes, null arrays or a non-finite
// system; 21002 without scratch memory (coefficients untouched).
NxoErr nxoLeastSquares(int k, int n, const double* basis, const double* data, const double* weights, double* coef,
                       bool retry, bool drop);

// Fits with all k vectors, then with every set of 1, 2, ... k - 1 vectors left
// out (sets in lexicographic order) until a fit succeeds; left-out vectors
// get coefficient 0. The result is the code of the last attempt; 20003 and
// 21002 end the search at once.
NxoErr nxoLeastSquaresSubset(int k, int n, const double* basis, const double* data, const double* weights,
                             double* coef);
