// What a chart SDK simulation reads of its instrument in the simulation file.
#pragma once

#include "chartsim/Chart.h"
#include "chartsim/SdkState.h"
#include "sim/simulation.h"

#include <optional>
#include <string>
#include <vector>

namespace chartsim {

// The first instrument of the kind ("VuIO", "VuKadra") in the simulation file
// named by HUEMARO_SIMULATION; none without the file or such an instrument.
std::optional<huemaro::sim::Instrument> declaredInstrument(const std::string& kind);

// The instrument's option, or fallback when the file gives none.
std::string instrumentOption(const huemaro::sim::Instrument& instrument, const char* name, const std::string& fallback);
// The faults the file declares for the instrument's calls, as injected faults
// (-1: every call); a fault declared for no call (0 times) is left out.
std::vector<Fault> declaredFaults(const huemaro::sim::Instrument& instrument);

// Seeds what every chart instrument takes from its declaration: the state's
// simulation file, and the instrument's path, serial number, chart and
// faults. The declaration, for the SDK's own options; none without one.
template <class State, class SimulatedInstrument>
std::optional<huemaro::sim::Instrument> seedFromDeclaration(State& state, SimulatedInstrument& seeded,
                                                            const std::string& kind)
{
    state.simulation = currentSimulation();
    auto declared = declaredInstrument(kind);
    if (declared) {
        seeded.path = declared->hardwarePath;
        seeded.serial = declared->serial;
        seeded.chart = chartForInstrument(declared->hardwarePath);
        state.controls.faults = declaredFaults(*declared);
    }
    return declared;
}

} // namespace chartsim
