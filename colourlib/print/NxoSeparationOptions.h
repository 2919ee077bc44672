// The options of an inverse sample-set build and of its node solves; a
// default-constructed record holds the defaults.
#pragma once

#include <cstdint>

struct NxoSeparationOptions {
    // Node minimiser: 0 bounded Gauss-Newton, 1 downhill simplex, 2 Powell,
    // 3 conjugate gradients (any other value as 0).
    std::int32_t method = 0;
    // Ink-limit residual weight 5 instead of 1000, a stronger dark factor,
    // cost as the sum of (w r)^2.
    std::int32_t softInkLimit = 1;
    double strength = 3.0;          // weight of the optional residual terms
    std::int32_t darkWeighting = 1; // lowers the colour weight of dark targets
    double thinningThreshold = 51076.0;
    std::int32_t thinSolids = 0;
    std::int32_t skipEdges = 0;
    double maximumNodeCost = 5.0;
    std::int32_t allowCallback = 1;
    std::int32_t noData = 0;
    std::int32_t allowDataInNodes = 1;
    std::int32_t regression = 0;
    std::int32_t noForwardRegression = 0;
    std::int32_t fixedGrid = 0;
    double gridSteps = 15.0;
    std::int32_t estimateByRegression = 1;
    std::int32_t nodeInkWeights = 1;
    std::int32_t prune = 1;
    std::int32_t smooth = 1;
    std::int32_t interiorGrid = 1;
    double blendStrength = 40.0;
    std::int32_t honourCaller = 0;
    std::int32_t coarse = 0;
};
