// A coordinate pattern search with step halving, on plain arrays.
#pragma once

#include "foundation/NxoResult.h"

// The objective at values, and a constraint that may change values in place
// (for example to clamp them to a feasible range).
using NxoPatternObjective = double (*)(const double* values, void* userData);
using NxoPatternConstraint = void (*)(double* values, void* userData);

constexpr int nxoPatternMaxValues = 32;

// Tries step down and then up along each coordinate (skipping those whose
// mask flag is 0), keeping the first improvement; a pass without one halves
// the step, until it is below minStep. constraint may be null. 0; 20105
// after 5001 passes; 20003 for bad arguments (n above 32).
NxoErr nxoPatternSearch(NxoPatternObjective f, NxoPatternConstraint g, void* userData, int n, double* values,
                        double step, double minStep, const unsigned char* mask);

// Runs nxoPatternSearch again from the initial step while a run still moves
// the values; 20105 after 52 runs that all moved them.
NxoErr nxoPatternSearchRestart(NxoPatternObjective f, NxoPatternConstraint g, void* userData, int n, double* values,
                               double step, double minStep, const unsigned char* mask);
