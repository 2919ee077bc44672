// How noisy the readings are, estimated from the readings themselves: the
// scatter of repeated patches and the part of each single-channel ramp reading
// that leaves its primary's direction (light of one channel keeps
// one colour, so what strays from it is noise, whatever the tone curve).
#pragma once

#include "build/colour_science.h"

#include <vector>

namespace vireon::build {

struct Patch;

// Standard deviation of each XYZ component of a reading of value v:
// sqrt((relative * v)^2 + absolute^2).
struct ReadingNoise {
    double relative = 0.0;
    double absolute = 0.0; // cd/m^2
    bool measured = false; // false: the readings told too little to judge a fit against

    colour::Vec3 sigma(const colour::Vec3& xyz) const;
    // The standard deviation of one CIELAB coordinate of a reading of `xyz`.
    double labSigma(const colour::Vec3& xyz, const colour::Vec3& white) const;
};

ReadingNoise estimateNoise(const std::vector<Patch>& patches, const colour::Vec3& white);

// CIELAB of `xyz` relative to `white` and its derivatives by X, Y and Z (rows L, a, b).
colour::Vec3 labWithJacobian(const colour::Vec3& xyz, const colour::Vec3& white, colour::Mat3& jacobian);

} // namespace vireon::build
