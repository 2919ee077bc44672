// What the simulated chart instruments' SDKs share between the test and the
// plug-in host that runs them: a JSON state in a file under the session's
// runtime folder (huemaro-sdk/<name>-state.json) guarded by an flock, a log of
// SDK calls beside it, injected faults and gates that hold a call.
#ifndef CHARTSIM_SDKSTATE_H
#define CHARTSIM_SDKSTATE_H

#include "chartsim/Chart.h"
#include "simkit/shared_state.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace chartsim {

struct CallRecord {
    std::string function;  // e.g. "VU_Scan"
    std::string arguments; // the values passed in, as text
    int status = 0;        // what the call returned; -1 when it threw
};

// A fault makes calls of the function return status (or throw the SDK's
// exception) instead of working: remaining times, -1 for every call.
struct Fault {
    std::string function;
    int status = 0;
    bool exception = false;
    int remaining = 1;
};

// Holds calls of the function at their start until the test removes it.
struct Gate {
    std::string function;
    bool waiting = false; // a call has reached the gate
};

// The controls every chart SDK state carries.
struct Controls {
    std::vector<Fault> faults;
    std::vector<Gate> gates;

    Gate* findGate(const std::string& function);
    // The fault for this call, consumed when it was for one time; null when none.
    bool takeFault(const std::string& function, Fault& fault);
};

void to_json(nlohmann::json& j, const Chart& chart);
void from_json(const nlohmann::json& j, Chart& chart);
void to_json(nlohmann::json& j, const Controls& controls);
void from_json(const nlohmann::json& j, Controls& controls);

// The SDK's state file, locked against every other thread and process for the
// object's lifetime. json() is empty ({}) when nothing was stored yet or the
// file was damaged.
class SdkStateFile {
public:
    explicit SdkStateFile(const std::string& name);
    SdkStateFile(const SdkStateFile&) = delete;
    SdkStateFile& operator=(const SdkStateFile&) = delete;

    nlohmann::json& json() { return mJson; }
    // Writes the state when it changed, replacing the file in one step.
    void save();

    void appendCall(const CallRecord& record);
    std::vector<CallRecord> calls();
    void clearCalls();

private:
    simkit::StateFile mFile;
    nlohmann::json mJson;
};

// The name of the simulation file (HUEMARO_SIMULATION); empty without one.
using simkit::currentSimulation;

// Waits while a gate holds calls of the function in the named SDK's state;
// marks the gate as reached so that the test can see it.
void waitAtGate(const std::string& name, const std::string& function);
// Test side: whether a call of the function reached its gate within timeoutMs.
bool waitForHeldCall(const std::string& name, const std::string& function, int timeoutMs);

} // namespace chartsim

#endif
