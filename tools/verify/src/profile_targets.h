// The targets a profile was built toward, from the display-profile parameters in
// the CxF3 document that the engine embeds in its profiles.
#pragma once

#include "colour_math.h"

#include <optional>
#include <string>

namespace huemaro::verify {

enum class ToneTarget {
    Gamma,
    SRGB,
    LStar
};

struct ProfileTargets {
    std::optional<Xy> white; // nothing: the display's native white
    std::string whiteName;   // "D65", …, "native"
    ToneTarget tone = ToneTarget::Gamma;
    double gamma = 2.2;
    std::optional<double> luminance; // cd/m², when the run aimed at one
    bool ciecam02 = false;           // the tone response was adapted to the room
};

// Nothing when the profile carries no CxF3 document or no parameters in it;
// throws VerifyError for a document the engine cannot read.
std::optional<ProfileTargets> readProfileTargets(const std::string& profilePath);

// Relative luminance above black (0 at level 0, 1 at 1) that the tone target asks for.
double targetResponse(const ProfileTargets& targets, double level);
std::string toneName(const ProfileTargets& targets);

} // namespace huemaro::verify
