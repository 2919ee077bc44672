// The two display backends behind DisplayBackend.
#pragma once

#include "vireon/display_backend.h"

namespace vireon {

std::unique_ptr<DisplayBackend> openSimulatedDisplays(std::string& message);
std::unique_ptr<DisplayBackend> openXrandrDisplays(std::string& message);

} // namespace vireon
