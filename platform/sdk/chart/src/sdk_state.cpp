/*
 * Implements the JSON mapping and file access for the chart SDKs' shared state. Fault and Gate map
 * field by field through the nlohmann macro, while Chart and Controls map through hand-written
 * pairs whose keys must match. SdkStateFile wraps simkit::StateFile, which holds the lock while it
 * lives, and keeps a JSON copy that callers edit before save. waitAtGate on the SDK side and
 * waitForHeldCall on the test side both poll by opening a fresh SdkStateFile each round, so the
 * lock is released while they sleep and the other side can change the gates.
 */
#include "chartsim/SdkState.h"

#include <algorithm>
#include <chrono>
#include <thread>

using nlohmann::json;

namespace chartsim {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Fault, function, status, exception, remaining)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Gate, function, waiting)

Gate* Controls::findGate(const std::string& function)
{
    // Returns the first gate with that function. The pointer points into gates and is invalidated
    // by any change to the vector.
    auto it = std::find_if(gates.begin(), gates.end(), [&](const Gate& g) { return g.function == function; });
    return it == gates.end() ? nullptr : &*it;
}

// Copies out the first matching fault. A count of -1, or any count at or below 0, is never
// decremented, so that fault stays. Remaining 2 becomes 1 and stays; remaining 1 becomes 0 and is
// erased. The erase is followed at once by a return, so the invalidated iterator is never used.
bool Controls::takeFault(const std::string& function, Fault& fault)
{
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->function != function)
            continue;
        fault = *it;
        if (it->remaining > 0 && --it->remaining == 0)
            faults.erase(it);
        return true;
    }
    return false;
}

void to_json(json& j, const Chart& chart)
{
    j = json{{"instrument", chart.instrument}, {"rows", chart.rows},
             {"columns", chart.columns},       {"lastRowColumns", chart.lastRowColumns},
             {"paper", chart.paper},           {"patches", chart.patches},
             {"originX", chart.originX},       {"originY", chart.originY},
             {"pitchX", chart.pitchX},         {"pitchY", chart.pitchY}};
}

// Every key written by to_json is required here, so a stored chart missing any of them throws a
// json exception.
void from_json(const json& j, Chart& chart)
{
    j.at("instrument").get_to(chart.instrument);
    j.at("rows").get_to(chart.rows);
    j.at("columns").get_to(chart.columns);
    j.at("lastRowColumns").get_to(chart.lastRowColumns);
    j.at("paper").get_to(chart.paper);
    j.at("patches").get_to(chart.patches);
    j.at("originX").get_to(chart.originX);
    j.at("originY").get_to(chart.originY);
    j.at("pitchX").get_to(chart.pitchX);
    j.at("pitchY").get_to(chart.pitchY);
}

void to_json(json& j, const Controls& controls)
{
    j = json{{"faults", controls.faults}, {"gates", controls.gates}};
}

void from_json(const json& j, Controls& controls)
{
    j.at("faults").get_to(controls.faults);
    j.at("gates").get_to(controls.gates);
}

// Stored content that is not an object, including nothing stored, becomes {}, so callers can index
// it without checking its type.
SdkStateFile::SdkStateFile(const std::string& name)
    : mFile(name)
    , mJson(mFile.stored().is_object() ? mFile.stored() : json::object())
{
}

void SdkStateFile::save()
{
    mFile.save(mJson);
}

void SdkStateFile::appendCall(const CallRecord& record)
{
    // The second field of simkit::CallRecord is passed empty. calls() drops it again when
    // converting back.
    mFile.appendCall({record.function, std::string(), record.arguments, record.status});
}

std::vector<CallRecord> SdkStateFile::calls()
{
    std::vector<CallRecord> records;
    for (const simkit::CallRecord& call : mFile.calls())
        records.push_back({call.function, call.arguments, call.status});
    return records;
}

void SdkStateFile::clearCalls()
{
    mFile.clearCalls();
}

void waitAtGate(const std::string& name, const std::string& function)
{
    // Each round opens the file in the inner scope, so the lock is released before the sleep. The
    // loop returns at once when there are no controls or no gate for the function, and otherwise
    // keeps polling until the test removes the gate.
    for (;;) {
        {
            SdkStateFile file(name);
            if (!file.json().contains("controls"))
                return;
            Controls controls = file.json().at("controls").get<Controls>();
            Gate* gate = controls.findGate(function);
            if (!gate)
                return;
            // The file is written only on the first round that finds the gate unmarked; later
            // rounds just read.
            if (!gate->waiting) {
                gate->waiting = true;
                file.json()["controls"] = controls;
                file.save();
            }
        }
        std::this_thread::sleep_for(simkit::kGatePollInterval);
    }
}

bool waitForHeldCall(const std::string& name, const std::string& function, int timeoutMs)
{
    // The deadline uses steady_clock, so wall-clock changes do not shorten or stretch the wait.
    // The state is checked at least once even with timeoutMs 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            SdkStateFile file(name);
            if (file.json().contains("controls")) {
                Controls controls = file.json().at("controls").get<Controls>();
                const Gate* gate = controls.findGate(function);
                if (gate && gate->waiting)
                    return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(simkit::kGatePollInterval);
    }
}

} // namespace chartsim
