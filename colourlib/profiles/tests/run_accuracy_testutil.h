// How far runs of pixels (NxoTranslatePixels, which may interpolate a grid
// of the transform) stray from single pixels (every stage exactly): random
// colours of a two-profile chain, after a run long enough to sample the
// grid, both results read as Lab through the destination profile by
// LittleCMS and compared with CIEDE2000.
#pragma once

#include "profiles/tests/lcms_oracle_testutil.h"

#include <string>

struct RunAccuracy {
    bool built = false;       // the engine built the chain
    bool measurable = false;  // LittleCMS can read the destination's colours
    bool gridUsed = false;    // runs went through a grid, a matrix/TRC run or a compiled chain
    bool sampledGrid = false; // 8- or 16-bit runs went through a sampled grid
    std::string inputSpace;   // four characters
    std::string outputSpace;
    DeltaStats eightBit;
    DeltaStats sixteenBit;
    // The largest difference of one 8-bit channel between run and pixel.
    int eightBitSteps = 0;
};

// colours random colours from source to destination at intent (0..3).
RunAccuracy measureRunAccuracy(const std::string& source, const std::string& destination, int intent, int colours);
