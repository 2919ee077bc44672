// The simulated table's shared state: the table, its chart and the test's
// controls, kept in the chart SDKs' state file under the name "vuio".
#ifndef VUIOSDK_TABLE_STATE_H
#define VUIOSDK_TABLE_STATE_H

#include "vuiosdk/VuIOSimControl.h"

namespace vuiosim {

constexpr char kStateName[] = "vuio";

struct State {
    std::string simulation; // the simulation file the table was seeded from
    Table table;
    chartsim::Controls controls;
};

// The table of the simulation file named by HUEMARO_SIMULATION: its first
// attached "VuIO" instrument with the chart declared for it (none without).
State seededState();

// The state locked for the object's lifetime; seeded afresh when nothing was
// stored or the test switched to another simulation file.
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

} // namespace vuiosim

#endif
