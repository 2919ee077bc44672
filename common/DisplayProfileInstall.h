// Installing and activating a display's profile through the profile-building
// engine, with each program's own steps for the calibration curves around the
// install. Displays are numbered as the engine numbers them. The texts for the
// user are translated in the context "DisplayProfileUtil".
#pragma once

#include <QString>

#include <functional>

namespace DisplayProfileInstall {

// One step for the curves; false fails the install with "Failed to set Luts
// from profile: <path>".
using CurveStep = std::function<bool()>;

// Checks the file and the engine's string for it, runs beforeInstall, installs
// and activates the profile for the display, then runs afterInstall. An empty
// path installs nothing and is true. On failure errorText says why; a failure
// before the install leaves the display's profile alone.
bool install(const QString& profilePath, int displayIndex, QString& errorText, const CurveStep& beforeInstall,
             const CurveStep& afterInstall);

} // namespace DisplayProfileInstall
