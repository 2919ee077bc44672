/*
 * Measures a display through a Meter callback and compares the readings with a profile's
 * predictions and with the targets stored in the profile. compareWithProfile reads the grey ramp
 * once and shares it among the white, gamma and grey-balance checks, using the last grey as the
 * white for every Lab conversion. The held-out check reads its own colours against
 * ProfilePrediction. verifyDisplay wraps this for a simulated display: it finds the active profile
 * and reads the card's current curves. It then builds a Meter that sends each pixel through those
 * curves and adds how the curves compare with the profile's 'vcgt'.
 */
#include "verification.h"

#include "engine_text.h"
#include "held_out_colours.h"
#include "profile_prediction.h"
#include "profile_targets.h"
#include "verify_error.h"

#include "sim/simulation.h"
#include "sim/virtual_card.h"
#include "vireon/vireon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace huemaro::verify {

namespace {

// Spreads the steps evenly over 0..255 and rounds. With 33 steps, step 16 is 127.5, which rounds
// to 128, and step 32 is 255.
int greyLevel(int step)
{
    return std::min(255, static_cast<int>(std::lround(255.0 * step / (kGreySteps - 1))));
}

// Least-squares gamma through the origin of log response over log level, on the
// grey levels between 10 % and 90 % (where a gamma means something).
double fitGamma(const std::function<double(int step)>& response)
{
    // Fits log y = gamma · log level through the origin, so the slope is Σ(log level · log y) /
    // Σ(log level)².
    double xy = 0.0, xx = 0.0;
    for (int step = 0; step < kGreySteps; ++step) {
        const double level = greyLevel(step) / 255.0;
        const double y = response(step);
        // Levels outside 10–90 % are skipped, and so are non-positive responses, whose log is
        // undefined. If nothing is left, the fit answers 0.
        if (level < 0.1 || level > 0.9 || y <= 0.0)
            continue;
        xy += std::log(level) * std::log(y);
        xx += std::log(level) * std::log(level);
    }
    return xx > 0.0 ? xy / xx : 0.0;
}

WhiteCheck checkWhite(const Vec3& white, const std::optional<ProfileTargets>& targets, const ProfilePrediction& profile)
{
    WhiteCheck check;
    check.xyz = white;
    check.xy = chromaticity(white);
    // A target white from the CxF3 parameters is used when there is one. Otherwise the profile's
    // own white chromaticity is the reference.
    if (targets && targets->white) {
        check.target = *targets->white;
        check.targetName = targets->whiteName;
    } else {
        check.target = chromaticity(profile.whiteRelative());
        check.targetName = "the profile's white";
    }
    if (targets)
        check.targetLuminance = targets->luminance;
    // The reference is built at the measured Y, so the CIEDE2000 reflects chromaticity only: the
    // white's Lab relative to it is compared with L* 100, a* 0, b* 0.
    const Vec3 reference = xyzFromChromaticity(check.target, white[1]);
    check.deltaE = deltaE2000(labRelativeTo(white, reference), {100.0, 0.0, 0.0});
    return check;
}

GammaCheck checkGamma(const std::vector<Vec3>& greys, const std::optional<ProfileTargets>& targets)
{
    GammaCheck check;
    // Subtracting the first grey and dividing by the span makes the responses run from 0 at black
    // to 1 at white before the fit. A span of zero or less would make that division meaningless,
    // so it throws.
    const double black = greys.front()[1], span = greys.back()[1] - black;
    if (span <= 0.0)
        throw VerifyError("the display's white reads no brighter than its black");
    check.gamma = fitGamma([&](int step) { return (greys[step][1] - black) / span; });
    if (!targets)
        return check;
    check.targetName = toneName(*targets);
    // A room-adapted response has no fixed curve here, so target stays empty. Otherwise the target
    // curve is fitted just like the readings, and a pure gamma 2.2 fits to exactly 2.2.
    if (targets->ciecam02)
        check.targetName += ", adapted to the room light";
    else
        check.target = fitGamma([&](int step) { return targetResponse(*targets, greyLevel(step) / 255.0); });
    return check;
}

GreyCheck checkGreyBalance(const std::vector<Vec3>& greys, const Vec3& white)
{
    GreyCheck check;
    for (const Vec3& grey : greys) {
        // Each grey is converted to Lab relative to the measured white. Greys below L* 20 are left
        // out of the maximum, the mean and the count.
        const Vec3 lab = labRelativeTo(grey, white);
        if (lab[0] < 20.0)
            continue;
        const double ab = std::hypot(lab[1], lab[2]);
        check.maxAb = std::max(check.maxAb, ab);
        check.meanAb += ab;
        ++check.count;
    }
    // If no grey reaches L* 20, count stays 0 and the mean stays 0 instead of being divided by
    // zero.
    if (check.count > 0)
        check.meanAb /= check.count;
    return check;
}

HeldOutCheck checkHeldOut(const Meter& meter, const ProfilePrediction& profile, const Vec3& white)
{
    // Predictions have white at Y = 1. They are scaled to cd/m² by the profile's luminance tag, or
    // by the measured white's Y when there is no tag.
    const double scale = profile.luminance().value_or(white[1]);
    std::vector<double> errors;
    for (const Rgb8& c : heldOutColours(kHeldOutColours)) {
        Vec3 predicted = profile.predictRelative(c[0], c[1], c[2]);
        for (double& v : predicted)
            v *= scale;
        // Prediction and reading both go to Lab against the same measured white, so each error
        // compares the profile with the display through one shared reference.
        errors.push_back(deltaE2000(labRelativeTo(predicted, white), labRelativeTo(meter(c[0], c[1], c[2]), white)));
    }
    // Sorting lets p95 be read by index: with 216 errors it is index floor(0.95 × 215) = 204, and
    // the maximum is the last entry.
    std::sort(errors.begin(), errors.end());
    HeldOutCheck check;
    check.count = static_cast<int>(errors.size());
    for (double e : errors)
        check.mean += e / errors.size();
    check.p95 = errors[static_cast<std::size_t>(0.95 * (errors.size() - 1))];
    check.max = errors.back();
    return check;
}

sim::Ramp cardRamp(int display)
{
    // The engine fills 768 entries, three consecutive 256-entry channels, which are copied into
    // the ramp channel by channel. Any other count is refused.
    std::vector<uint16_t> entries(768);
    int count = 0, error = 0;
    CVGetLUTs(display, entries.data(), static_cast<int>(entries.size()), &count, &error);
    checkEngine(error, "CVGetLUTs");
    if (count != 768)
        throw VerifyError("CVGetLUTs gave " + std::to_string(count) + " curve entries, not 768");
    sim::Ramp ramp;
    for (int c = 0; c < 3; ++c)
        std::copy_n(entries.begin() + c * 256, 256, ramp[c].begin());
    return ramp;
}

CurvesState curvesState(const sim::Ramp& ramp, const std::string& profilePath)
{
    CurvesState state;
    state.identity = ramp == sim::identityRamp();
    std::vector<uint16_t> vcgt(768);
    int count = 0, error = 0;
    CVProfileExtractLutData(EngineString(profilePath).get(), vcgt.data(), static_cast<int>(vcgt.size()), &count,
                            &error);
    // A profile without 'vcgt' leaves largestDifferenceFromProfile empty instead of failing.
    if (error == CV_ERR_NO_VCGT)
        return state;
    checkEngine(error, "CVProfileExtractLutData");
    // Takes the largest absolute difference over every entry, in 16-bit units, with the 'vcgt'
    // laid out like the card's entries.
    int largest = 0;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            largest = std::max(largest, std::abs(int(ramp[c][i]) - int(vcgt[c * 256 + i])));
    state.largestDifferenceFromProfile = largest;
    return state;
}

} // namespace

Verification compareWithProfile(const Meter& meter, const std::string& profilePath)
{
    Verification v;
    v.profilePath = profilePath;
    // The profile is opened before anything is read, so a profile that cannot be used throws
    // before any reading is taken.
    const ProfilePrediction profile(profilePath);
    const std::optional<ProfileTargets> targets = readProfileTargets(profilePath);
    v.targetsFromParameters = targets.has_value();

    std::vector<Vec3> greys;
    // Each grey is read once, and the same readings feed the white, gamma and grey-balance checks.
    for (int step = 0; step < kGreySteps; ++step)
        greys.push_back(meter(greyLevel(step), greyLevel(step), greyLevel(step)));
    const Vec3 white = greys.back();
    v.white = checkWhite(white, targets, profile);
    v.gamma = checkGamma(greys, targets);
    v.grey = checkGreyBalance(greys, white);
    v.heldOut = checkHeldOut(meter, profile, white);
    return v;
}

Verification verifyDisplay(const sim::Simulation& simulation, const DisplayChoice& display,
                           const VerifyOptions& options)
{
    // An index past the simulation's displays is refused before any engine call.
    if (display.index >= static_cast<int>(simulation.displays().size()))
        throw VerifyError("display " + std::to_string(display.index) + " is not one of the simulation's displays");
    int error = 0;
    // A successful call that returns an empty path means the display has no active profile, and
    // the error names the display.
    const std::string profilePath = EngineString(CVGetActiveDisplayProfile(display.index, &error)).utf8();
    checkEngine(error, "CVGetActiveDisplayProfile");
    if (profilePath.empty())
        throw VerifyError("display " + std::to_string(display.index) + " \"" + display.name
                          + "\" has no active profile");

    // The curves are read once and captured by the Meter, so every reading goes through the curves
    // in the card right now, not through the profile's 'vcgt'.
    const sim::Ramp ramp = cardRamp(display.index);
    const Meter meter = [&](int r, int g, int b) {
        const sim::Xyz xyz = simulation.xyzForPixel(display.index, r, g, b, ramp, options.noise);
        return Vec3{xyz.X, xyz.Y, xyz.Z};
    };
    // display and curves are filled in after compareWithProfile, which leaves them at their
    // defaults.
    Verification v = compareWithProfile(meter, profilePath);
    v.display = display;
    v.curves = curvesState(ramp, profilePath);
    return v;
}

} // namespace huemaro::verify
