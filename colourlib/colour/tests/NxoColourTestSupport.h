// Helpers shared by the monitor and video-LUT tests.
#pragma once

#include "colour/NxoVideoLut.h"

#include <memory>
#include <string>
#include <vector>

namespace nxotest {

struct LutDeleter {
    void operator()(NxoVideoLut* lut) const { nxoDeleteVideoLut(lut); }
};
using LutPtr = std::unique_ptr<NxoVideoLut, LutDeleter>;

// Points HUEMARO_SIMULATION at one of the shipped simulations (by file name).
void useShippedSimulation(const std::string& fileName);

// The display names of the engine's enumeration, in its order.
std::vector<std::string> engineDisplayNames();

// The virtual card's state file of the simulation in use; empty until a ramp
// was written.
std::string virtualCardStateFile();

// While it lives, the virtual card refuses every new ramp but still answers
// reads: its lock path is taken by a folder. Needs a ramp written before.
class CardRefusal {
public:
    CardRefusal();
    ~CardRefusal();
    CardRefusal(const CardRefusal&) = delete;
    CardRefusal& operator=(const CardRefusal&) = delete;

private:
    std::string lockPath_;
};

} // namespace nxotest
