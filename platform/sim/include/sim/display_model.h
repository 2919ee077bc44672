// The physical model of a simulated display: from drive levels to XYZ.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace huemaro::sim {

struct Chromaticity {
    double x = 0.0;
    double y = 0.0;
};

struct Xyz {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};

// One video-card gamma ramp: red, green and blue, 256 entries each, 0..65535.
using Ramp = std::array<std::array<uint16_t, 256>, 3>;
Ramp identityRamp();

// Light output of one channel, 0..1, for a drive level 0..1: either
// ((drive + offset) / (1 + offset))^gamma, cut at 0, or a table sampled evenly
// over the drive range and interpolated linearly.
struct ToneCurve {
    double gamma = 2.2;
    double offset = 0.0;
    std::vector<double> table;

    double operator()(double drive) const;
};

struct Noise {
    double relative = 0.0; // standard deviation as a fraction of each component
    double absolute = 0.0; // standard deviation in cd/m², added to each component
};

struct DisplayModel {
    Chromaticity red{0.64, 0.33};
    Chromaticity green{0.30, 0.60};
    Chromaticity blue{0.15, 0.06};
    Chromaticity white{0.3127, 0.3290};
    double whiteLuminance = 120.0; // cd/m² at full drive, black included
    double blackLuminance = 0.0;   // cd/m² at zero drive
    Chromaticity black{0.3127, 0.3290};
    std::array<ToneCurve, 3> tone;
    // Crosstalk between the channels' drive signals: drive' = interaction · drive,
    // cut to 0..1, before the tone responses (identity: none).
    std::array<std::array<double, 3>, 3> interaction{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Light lost in the light domain (a backlight or supply that sags under load):
    // light_i' = light_i × (1 − Σ_j lightLoss[i][j] × light_j), after the tone
    // responses (zero: none).
    std::array<std::array<double, 3>, 3> lightLoss{};
    // A product term between two channels: `xyz` (cd/m²) × light_first × light_second
    // added to the mix (zero: none).
    struct ChannelProduct {
        int first = 0;
        int second = 1;
        std::array<double, 3> xyz{};
    };
    std::vector<ChannelProduct> products;
    Noise noise;
    // The panel's response time: milliseconds from 10 % to 90 % of the way to
    // a new colour's light, which it approaches exponentially (0: at once).
    double responseMs = 0.0;

    // XYZ for drive levels 0..1 that leave the video card, without noise.
    Xyz xyzForDrive(double r, double g, double b) const;
    // Adds the model's measurement noise.
    Xyz withNoise(const Xyz& xyz, std::mt19937_64& random) const;

    // Takes the light lost in the light domain off each channel's light.
    void applyLightLoss(double (&light)[3]) const;

    // The matrix from channel light to XYZ (columns red, green, blue), cd/m².
    std::array<std::array<double, 3>, 3> primaryMatrix() const;
};

} // namespace huemaro::sim
