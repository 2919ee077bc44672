// The locked state of a chart SDK simulation, for the SDK and the tests that
// steer it. Traits describe the SDK:
//   State            its state: `simulation`, `controls` and one instrument
//                    (stored as JSON, its `chart` kept apart)
//   kName            the state file's name
//   kInstrumentKey   the instrument's key in the state file
//   instrument(s)    the instrument of a state
//   seeded()         the state of a fresh session
#pragma once

#include "chartsim/SdkState.h"

namespace chartsim {

// The state locked for the object's lifetime; seeded afresh when nothing was
// stored, the stored state is damaged or the test switched to another
// simulation file.
template <class Traits>
class SdkSession {
public:
    using State = typename Traits::State;
    static constexpr const char* kName = Traits::kName;

    SdkSession()
        : mFile(Traits::kName)
    {
        const nlohmann::json& stored = mFile.json();
        try {
            if (stored.contains("simulation") && stored.at("simulation").get<std::string>() == currentSimulation()) {
                mState.simulation = stored.at("simulation").get<std::string>();
                auto& instrument = Traits::instrument(mState);
                stored.at(Traits::kInstrumentKey).get_to(instrument);
                if (stored.contains("chart") && !stored.at("chart").is_null())
                    instrument.chart = stored.at("chart").get<Chart>();
                stored.at("controls").get_to(mState.controls);
                return;
            }
        } catch (const nlohmann::json::exception&) {
            // A damaged state: seeded afresh below.
        }
        mState = Traits::seeded();
    }

    static State seeded() { return Traits::seeded(); }

    State& state() { return mState; }
    SdkStateFile& file() { return mFile; }

    void save()
    {
        nlohmann::json& stored = mFile.json();
        const auto& instrument = Traits::instrument(mState);
        stored["simulation"] = mState.simulation;
        stored[Traits::kInstrumentKey] = instrument;
        stored["chart"] = instrument.chart ? nlohmann::json(*instrument.chart) : nlohmann::json(nullptr);
        stored["controls"] = mState.controls;
        mFile.save();
    }

private:
    SdkStateFile mFile;
    State mState;
};

} // namespace chartsim
