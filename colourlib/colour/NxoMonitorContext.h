// A context for one monitor's gamma ramp, made by
// TMultiScreenHandler::createDC and used only inside one video-LUT operation.
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>
#include <string>

struct NxoMonitorContext {
    int display;            // position in the display enumeration
    std::string deviceName; // the name the monitor list recorded for it
};

// null is ignored.
void nxoDeleteMonitorContext(NxoMonitorContext* context);

// The monitor's ramp as 768 words (red, green, blue blocks of 256). 0, or
// 21001 for a null context, a monitor that is gone or a ramp that cannot be
// read.
NxoErr nxoGetMonitorContextRamp(const NxoMonitorContext* context, std::uint16_t* words);
// Sets the monitor's ramp from 768 words: 0, or 21001 for a null context, a
// monitor that is gone or a ramp the card refuses.
NxoErr nxoSetMonitorContextRamp(const NxoMonitorContext* context, const std::uint16_t* words);
