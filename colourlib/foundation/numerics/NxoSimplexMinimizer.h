// The Nelder-Mead downhill simplex.
//
// A simplex is n + 1 points of n values in row-major order (point i at
// simplex + i * n) with their objective values.
#pragma once

#include "foundation/NxoResult.h"
#include "foundation/numerics/NxoLineSearch.h"

// Largest number of objective evaluations of nxoMinimizeSimplex.
constexpr int nxoSimplexMaxEvaluations = 5000;

// Minimises until the relative spread of the values falls below ftol; the
// best point and its value are then in row 0. After nxoSimplexMaxEvaluations
// evaluations it returns with the simplex in its last state (unsorted).
// evaluations (optional) receives the count. 0, 20003 for bad arguments,
// 21002 without scratch memory.
NxoErr nxoMinimizeSimplex(int n, double* simplex, double* values, double ftol, NxoObjective objective, void* userData,
                          int* evaluations);

// Tries the point sums * (1 - factor) / n - worst point * ((1 - factor) / n
// - factor) and replaces the worst point with it when it is better. Returns
// the objective there (3.4e38 when no scratch memory could be had).
double nxoSimplexTry(int n, double* simplex, double* values, double* sums, NxoObjective objective, void* userData,
                     int worst, double factor);

// Column sums of the n + 1 points.
void nxoSimplexSums(int n, const double* simplex, double* sums);
