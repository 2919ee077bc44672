// Band systems solved by LU factorisation without pivoting.
//
// The m x m matrix has ml diagonals below and mu above the main diagonal,
// stored row by row with row stride m: element (i, j), -ml <= j - i <= mu,
// lives at band[m * i + ml + (j - i)], so m must be at least ml + mu + 1.
#pragma once

#include "foundation/NxoResult.h"

// Solves band x = rhs; the solution replaces rhs. Unless reuse is set the
// matrix is factorised first and replaced by its factors (the multipliers in
// place of the lower band). 20103 for m < 3, a negative bandwidth or a row
// too short for the band; 20102 for a pivot below 1.2e-7.
NxoErr nxoSolveBand(bool reuse, int m, int ml, int mu, double* band, double* rhs);
