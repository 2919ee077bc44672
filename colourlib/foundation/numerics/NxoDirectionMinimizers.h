// Powell's direction-set method and the Polak-Ribiere conjugate-gradient
// method, both built on line minimisation.
#pragma once

#include "foundation/NxoResult.h"
#include "foundation/numerics/NxoLineSearch.h"

// Gradient of the objective at x, written to gradient (n values).
using NxoGradient = void (*)(const double* x, int n, double* gradient, void* userData);

constexpr int nxoDirectionMaxPasses = 200;

// Powell's method from point along the n directions in the columns of the
// row-major n x n matrix directions (replaced as the method proceeds).
// Stops when a pass lowers the value by less than ftol relatively, or after
// pass nxoDirectionMaxPasses. passes and fmin are optional. 0, a line
// minimisation's code (the search stops there), 20003, 21002.
NxoErr nxoMinimizePowell(int n, double* point, double* directions, double ftol, int* passes, double* fmin,
                         NxoObjective objective, void* userData);

// Conjugate gradients from point: at most nxoDirectionMaxPasses line
// minimisations; stops when one lowers the value by less than ftol
// relatively or the gradient vanishes. iteration and fmin are optional. 0,
// a line minimisation's code, 20003, 21002.
NxoErr nxoMinimizeConjugateGradient(int n, double* point, double ftol, int* iteration, double* fmin,
                                    NxoObjective objective, NxoGradient gradient, void* userData);
