// The simulated chart reader's shared state, kept in the chart SDKs' state
// file under the name "vukadra".
#ifndef VUKADRASDK_READER_STATE_H
#define VUKADRASDK_READER_STATE_H

#include "vukadrasdk/VuKadraSimControl.h"

namespace vukadrasim {

constexpr char kStateName[] = "vukadra";

struct State {
    std::string simulation;
    Reader reader;
    chartsim::Controls controls;
};

// The reader of the simulation file named by HUEMARO_SIMULATION: its first
// "VuKadra" instrument with the chart declared for it inserted.
State seededState();

class Session {
public:
    Session();
    State& state() { return mState; }
    void save();
    chartsim::SdkStateFile& file() { return mFile; }

private:
    chartsim::SdkStateFile mFile;
    State mState;
};

} // namespace vukadrasim

#endif
