// A profile of a simulated display built through the engine, as a profiling run
// builds it: the engine's two target rounds read with the display's noise through
// linear curves, then build and save.
#pragma once

#include <string>

namespace huemaro::sim {
class Simulation;
}

namespace verify_test {

std::string simulationFile(const std::string& name); // one of platform/sim/simulations/
std::string runtimePath(const std::string& name);    // a file under $XDG_RUNTIME_DIR

// Builds the profile of `display` into `path` (engine default parameters, version 4);
// answers the engine's error code, 0 for success.
int buildEngineProfile(const huemaro::sim::Simulation& simulation, int display, const std::string& path);

} // namespace verify_test
