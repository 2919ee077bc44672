// The engine's model of a display: black emission, one tone curve and one
// primary per channel, and optional crosstalk between the channels' drive
// signals or products of their light.
#pragma once

#include "build/colour_science.h"
#include "build/residual_correction.h"
#include "build/tone_curve.h"

#include <array>
#include <memory>
#include <vector>

namespace vireon::build {

using colour::Mat3;
using colour::Vec3;
using colour::operator+;
using colour::operator-;
using colour::operator*;

struct Patch {
    Vec3 rgb; // device values 0..255 as shown
    Vec3 xyz; // measured, cd/m^2
};

struct DisplayModel {
    Vec3 black{};
    Mat3 primaries{}; // column c: XYZ added by channel c at full drive
    std::array<ToneCurve, 3> curves;
    // Crosstalk: each channel's effective drive is its own plus these shares of
    // the other two (row: channel, 0 on the diagonal), cut to 0..1.
    bool interacting = false;
    Mat3 crosstalk{};
    // Interaction in the light domain (channels that share a supply or a
    // backlight): XYZ added per unit of the product of two channels' light, for
    // the pairs red-green, red-blue and green-blue.
    bool lightProducts = false;
    std::array<Vec3, 3> products{};

    // What the physics above leaves of the readings, where they say so.
    std::shared_ptr<const ResidualCorrection> correction;

    // Black + primaries x tone curves and nothing else: a matrix/shaper describes it.
    bool additive() const { return !interacting && !lightProducts && !correction; }

    Vec3 effectiveDrive(const Vec3& drive) const;
    Vec3 linear(const Vec3& drive) const; // light of each channel, 0..1
    Vec3 xyzOfLinear(const Vec3& linear) const;
    Vec3 xyz(const Vec3& drive) const;
    // The drive 0..1 that shows `xyz` as closely as the display can; false when
    // the primaries are singular.
    bool driveFor(const Vec3& xyz, Vec3& drive) const;
};

// The pairs of channels of DisplayModel::products.
inline constexpr int kProductPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};

} // namespace vireon::build
