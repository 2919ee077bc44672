// Loads the simulation module (sim/simulation_module.h) when a layer needs the
// simulated machine, so that no program links the simulation itself.
#pragma once

#include <string>

#include "sim/simulation_module.h"

namespace huemaro::sim {

struct SimulationModule {
    HsimOpenFunction open;
    HsimDisplayCountFunction displayCount;
    HsimDisplayFunction display;
    HsimInstrumentCountFunction instrumentCount;
    HsimInstrumentFunction instrument;
    HsimInstrumentOptionFunction instrumentOption;
    HsimReadRampFunction readRamp;
    HsimWriteRampFunction writeRamp;
};

// The module, loaded once per process from the suite's library folder (beside
// the programs, the helpers or the tests of the same build or install); null with
// a message when it is missing or of another version. It stays loaded.
const SimulationModule* simulationModule(std::string& message);

// Where the module lies: the suite's library folder as seen from the running
// program's folder; empty when it is not there.
std::string simulationModulePath();

} // namespace huemaro::sim
