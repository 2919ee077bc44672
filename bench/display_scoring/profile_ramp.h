// The calibration curves a profile carries ('vcgt'), as the ramp the simulated
// display shows through once they are loaded.
#pragma once

#include "sim/display_model.h"

#include <lcms2.h>

namespace bench {

// The profile's 'vcgt' sampled at the card's 256 entries per channel.
huemaro::sim::Ramp rampOfProfile(cmsHPROFILE profile);

} // namespace bench
