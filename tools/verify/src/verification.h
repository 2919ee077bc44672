// The verification of a display's calibration and profile: what the display
// shows through the curves now in the card, measured through the simulation,
// against the profile's targets and its predictions.
#pragma once

#include "colour_math.h"
#include "display_choice.h"

#include <functional>
#include <optional>
#include <string>

namespace huemaro::sim {
class Simulation;
}

namespace huemaro::verify {

// One reading of the display showing an 8-bit pixel: XYZ in cd/m².
using Meter = std::function<Vec3(int r8, int g8, int b8)>;

struct WhiteCheck {
    Vec3 xyz{};
    Xy xy;
    Xy target;
    std::string targetName; // "D65", …, or "the profile's white"
    double deltaE = 0.0;    // CIEDE2000 against the target at the measured luminance
    std::optional<double> targetLuminance;
};

struct GammaCheck {
    double gamma = 0.0;           // fitted on the grey ramp between 10 % and 90 %, black subtracted
    std::optional<double> target; // the same fit over the target tone response
    std::string targetName;       // "gamma 2.20", "sRGB tone curve", …; empty without targets
};

struct GreyCheck {
    double maxAb = 0.0; // largest a*b* distance from neutral of the greys with L* >= 20
    double meanAb = 0.0;
    int count = 0;
};

struct HeldOutCheck {
    int count = 0; // CIEDE2000 between the reading and the profile's prediction
    double mean = 0.0;
    double p95 = 0.0;
    double max = 0.0;
};

struct CurvesState {
    bool identity = true;                            // the card holds linear curves
    std::optional<int> largestDifferenceFromProfile; // against the profile's 'vcgt'; none without one
};

struct Verification {
    DisplayChoice display;
    std::string profilePath;
    bool targetsFromParameters = false; // the profile's CxF3 document held the run's parameters
    CurvesState curves;
    WhiteCheck white;
    GammaCheck gamma;
    GreyCheck grey;
    HeldOutCheck heldOut;
};

struct VerifyOptions {
    bool noise = true; // read with the simulated instrument's noise
};

constexpr int kGreySteps = 33;
constexpr int kHeldOutColours = 216;

// Measures the display through `meter` and compares it with the profile at
// `profilePath` and its targets. Throws VerifyError.
Verification compareWithProfile(const Meter& meter, const std::string& profilePath);

// The whole verification of one simulated display: its active profile, the curves
// in the card, readings through the simulation. Throws VerifyError.
Verification verifyDisplay(const sim::Simulation& simulation, const DisplayChoice& display,
                           const VerifyOptions& options);

} // namespace huemaro::verify
