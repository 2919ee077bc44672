// The shared state of the simulated handheld spectrophotometers and the lock
// that every SDK call and control call holds while it uses it.
#ifndef VUPROSDK_STATE_H
#define VUPROSDK_STATE_H

#include "vuprosdk/VuProSimControl.h"

#include "simkit/shared_state.h"

namespace vuprosim {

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

// The simulation file's attached "VuPro" instruments with their faults.
State seededState();

// The SDK measurement modes and what each measures.
bool isReflectanceMode(const std::string& sdkMode);
bool isAmbientMode(const std::string& sdkMode);
bool isScanMode(const std::string& sdkMode);

} // namespace vuprosim

#endif
