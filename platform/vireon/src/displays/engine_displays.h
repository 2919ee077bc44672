// The engine's access to the display backend, with its errors as engine codes.
#pragma once

#include "vireon/display_backend.h"

#include <memory>

namespace vireon {

// The current display backend, or null with the error code set and a log line written.
std::unique_ptr<DisplayBackend> openBackendFor(const char* call, int* error);

// Loads 256-per-channel curves into a display; answers an engine code and logs failures.
int writeDisplayRamp(const char* call, DisplayBackend& backend, int displayIndex, const GammaRamp& ramp);
int readDisplayRamp(const char* call, const DisplayBackend& backend, int displayIndex, GammaRamp& ramp);

} // namespace vireon
