// The shared state of the simulated dial spectrophotometers and the lock
// that every SDK call and control call holds while it uses it.
#ifndef HUEMAROSDK_STATE_H
#define HUEMAROSDK_STATE_H

#include "huemarosdk/HuemaroSimControl.h"

#include "simkit/shared_state.h"

namespace huemarosim {

struct State {
    std::string simulation; // the simulation file the devices were seeded from
    std::vector<Device> devices;
    std::vector<simkit::Fault> faults;
    std::vector<simkit::Gate> gates;

    Device* find(const std::string& path);
};

// The state locked for the object's lifetime, seeded from the simulation
// file on first use and whenever HUEMARO_SIMULATION names another file.
class Locked {
public:
    Locked();
    State& state() { return mState; }
    void save();
    void replace(State state);
    simkit::StateFile& file() { return mFile; }

private:
    simkit::StateFile mFile;
    State mState;
};

// The simulation file's attached "Huemaro" instruments with their faults.
State seededState();

} // namespace huemarosim

#endif
