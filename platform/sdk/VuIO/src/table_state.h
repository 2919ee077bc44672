// The simulated table's shared state: the table, its chart and the test's
// controls, kept in the chart SDKs' state file under the name "vuio".
#ifndef VUIOSDK_TABLE_STATE_H
#define VUIOSDK_TABLE_STATE_H

#include "vuiosdk/VuIOSimControl.h"

#include "chartsim/SdkSession.h"

namespace vuiosim {

constexpr char kStateName[] = "vuio";

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Table, attached, path, serial, headSerial, x, y, homeX, homeY, maxX, maxY,
                                   maxRecognitionSpeed, recognitionMisses, noise, calibrated, options)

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
struct SdkTraits {
    using State = vuiosim::State;
    static constexpr const char* kName = kStateName;
    static constexpr char kInstrumentKey[] = "table";
    static Table& instrument(State& state) { return state.table; }
    static const Table& instrument(const State& state) { return state.table; }
    static State seeded() { return seededState(); }
    static void noteFailure(Table& table, const std::string& lastError, const std::string&)
    {
        table.options["LastError"] = lastError;
    }
};

using Session = chartsim::SdkSession<SdkTraits>;

} // namespace vuiosim

#endif
