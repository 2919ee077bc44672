// What a chart SDK simulation reads of its instrument in the simulation file.
#pragma once

#include "chartsim/SdkState.h"

#include <string>
#include <vector>

namespace huemaro::sim {
struct Instrument;
}

namespace chartsim {

// The instrument's option, or fallback when the file gives none.
std::string instrumentOption(const huemaro::sim::Instrument& instrument, const char* name, const std::string& fallback);
// The faults the file declares for the instrument's calls, as injected faults
// (-1: every call); a fault declared for no call (0 times) is left out.
std::vector<Fault> declaredFaults(const huemaro::sim::Instrument& instrument);

} // namespace chartsim
