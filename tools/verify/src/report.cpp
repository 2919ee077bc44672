/*
 * Turns a Verification into the newline-terminated lines the verify tool prints, in a fixed order:
 * display, profile, the source of the targets, the card's curves, white, gamma, grey balance and
 * the held-out check. Every line goes through appendLine, a printf-style formatter whose attribute
 * lets the compiler check each call's arguments against its format.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>

namespace huemaro::verify {

namespace {

// The attribute marks argument 2 as the format and the arguments from 3 onward as its values, so
// mismatched specifiers are flagged at compile time.
void appendLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void appendLine(std::string& out, const char* format, ...)
{
    // Each line is formatted into a 1024-byte buffer, and vsnprintf cuts a longer line short
    // instead of writing past the buffer.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
    out += '\n';
}

std::string curvesText(const CurvesState& curves)
{
    std::string text = curves.identity ? "linear (no calibration loaded)" : "calibration loaded";
    // Without a 'vcgt' there is nothing to compare, and the sentence says so. A difference of 0
    // means the card holds exactly the profile's curves.
    if (!curves.largestDifferenceFromProfile)
        return text + "; the profile has no 'vcgt'";
    if (*curves.largestDifferenceFromProfile == 0)
        return text + ", equal to the profile's 'vcgt'";
    return text + ", differing from the profile's 'vcgt' by up to "
           + std::to_string(*curves.largestDifferenceFromProfile) + " of 65535";
}

} // namespace

std::string reportText(const Verification& v)
{
    std::string out;
    appendLine(out, "Display %d \"%s\" (output %s)", v.display.index, v.display.name.c_str(), v.display.output.c_str());
    appendLine(out, "Active profile: %s", v.profilePath.c_str());
    appendLine(out, "Targets: %s",
               v.targetsFromParameters ? "the run's parameters in the profile's CxF3 document"
                                       : "none in the profile (no CxF3 parameters)");
    appendLine(out, "Video-card curves: %s", curvesText(v.curves).c_str());
    const WhiteCheck& w = v.white;
    // The luminance printed is the measured white's Y, which the Meter already gives in cd/m².
    appendLine(out, "Calibrated white: x %.4f y %.4f, %.2f cd/m^2; target %s (x %.4f y %.4f): CIEDE2000 %.2f", w.xy.x,
               w.xy.y, w.xyz[1], w.targetName.c_str(), w.target.x, w.target.y, w.deltaE);
    if (w.targetLuminance)
        appendLine(out, "White luminance: %.2f cd/m^2 against the target %.2f cd/m^2", w.xyz[1], *w.targetLuminance);
    // There are three gamma forms: with a numeric target, with only a named target (a room-adapted
    // run), or with no targets, where targetName is empty.
    if (v.gamma.target)
        appendLine(out, "Effective gamma: %.3f; target %s (effective %.3f)", v.gamma.gamma, v.gamma.targetName.c_str(),
                   *v.gamma.target);
    else if (!v.gamma.targetName.empty())
        appendLine(out, "Effective gamma: %.3f; target %s", v.gamma.gamma, v.gamma.targetName.c_str());
    else
        appendLine(out, "Effective gamma: %.3f", v.gamma.gamma);
    appendLine(out, "Grey balance: a*b* distance from neutral max %.2f, mean %.2f over %d greys with L* >= 20",
               v.grey.maxAb, v.grey.meanAb, v.grey.count);
    appendLine(out, "Held-out check: CIEDE2000 reading vs profile over %d colours: mean %.2f, p95 %.2f, max %.2f",
               v.heldOut.count, v.heldOut.mean, v.heldOut.p95, v.heldOut.max);
    return out;
}

} // namespace huemaro::verify
