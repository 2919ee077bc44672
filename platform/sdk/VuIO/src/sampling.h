// What the head reads: the chart's patches under a strip or under a spot,
// with the table's noise.
#ifndef VUIOSDK_SAMPLING_H
#define VUIOSDK_SAMPLING_H

#include "vuiosdk/VuIOSimControl.h"

#include <random>
#include <vector>

namespace vuiosim {

struct Sample {
    chartsim::Spectrum reflectance{};
    chartsim::Lab lab;
};

// The non-spacer patches whose centres lie on the strip from (x0, y0) to
// (x1, y1), in the order the head meets them.
std::vector<chartsim::Spectrum> patchesOnStrip(const chartsim::Chart& chart, double x0, double y0, double x1,
                                               double y1);
// The spectrum under the point: the patch whose cell holds it, else the paper.
chartsim::Spectrum spectrumAt(const chartsim::Chart& chart, double x, double y);
// A reading of the spectrum with normal noise of that standard deviation,
// kept between 0 and 1.
Sample read(const chartsim::Spectrum& spectrum, double noise, std::mt19937& random);

} // namespace vuiosim

#endif
