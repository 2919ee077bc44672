// The simulated chart reader's shared state, kept in the chart SDKs' state
// file under the name "vukadra".
#ifndef VUKADRASDK_READER_STATE_H
#define VUKADRASDK_READER_STATE_H

#include "vukadrasdk/VuKadraSimControl.h"

#include "chartsim/SdkSession.h"

namespace vukadrasim {

constexpr char kStateName[] = "vukadra";

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Reader, attached, path, serial, chartInserted, prescanned, nextRow, barcode,
                                   largeFormat, noise, options)

struct State {
    std::string simulation;
    Reader reader;
    chartsim::Controls controls;
};

// The reader of the simulation file named by HUEMARO_SIMULATION: its first
// "VuKadra" instrument with the chart declared for it inserted.
State seededState();

struct SdkTraits {
    using State = vukadrasim::State;
    static constexpr const char* kName = kStateName;
    static constexpr char kInstrumentKey[] = "reader";
    static Reader& instrument(State& state) { return state.reader; }
    static const Reader& instrument(const State& state) { return state.reader; }
    static State seeded() { return seededState(); }
    static void noteFailure(Reader& reader, const std::string& lastError, const std::string& extended)
    {
        reader.options["LastError"] = lastError;
        reader.options["ExtendedErrorInformation"] = extended;
    }
};

using Session = chartsim::SdkSession<SdkTraits>;

} // namespace vukadrasim

#endif
