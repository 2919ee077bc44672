// A simulation file loaded with its noise seed moved on, so that a benchmark
// repeats a run with other measurement noise.
#pragma once

#include "sim/simulation.h"

#include <memory>
#include <string>

namespace bench {

// The simulation of the file with its "seed" moved on by offset (the file as
// it is for 0); throws the simulation's errors.
std::shared_ptr<const huemaro::sim::Simulation> simulationWithSeedOffset(const std::string& file, int offset);

} // namespace bench
