#include "chartsim/SdkState.h"

#include "base/atomic_file.h"
#include "base/folders.h"
#include "sim/virtual_card.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

using nlohmann::json;

namespace chartsim {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Fault, function, status, exception, remaining)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Gate, function, waiting)

namespace {

// How often a call held at a gate, or a test waiting for one, looks again.
constexpr std::chrono::milliseconds kGatePollInterval{5};

void fail(const std::string& what, int error)
{
    throw std::runtime_error("chart instrument simulation: " + what + ": " + std::strerror(error));
}

// Tabs and line ends would break the one-record-per-line log.
std::string logField(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

Gate* Controls::findGate(const std::string& function)
{
    auto it = std::find_if(gates.begin(), gates.end(), [&](const Gate& g) { return g.function == function; });
    return it == gates.end() ? nullptr : &*it;
}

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

SdkStateFile::SdkStateFile(const std::string& name)
    : mDir(huemaro::sim::runtimeDirectory() + "/huemaro-sdk")
    , mName(name)
{
    if (const int error = hbase::makeFolders(mDir, 0700))
        fail("cannot create " + mDir, error);
    if (const int error = mLock.acquire(mDir + "/" + mName + ".lock"))
        fail("cannot lock the state in " + mDir, error);
    mJson = json::object();
    if (std::ifstream in(mDir + "/" + mName + "-state.json"); in) {
        mStored.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        try {
            mJson = json::parse(mStored);
        } catch (const json::exception&) {
            // A state damaged by hand: start over rather than fail every call.
            mJson = json::object();
        }
    }
}

void SdkStateFile::save()
{
    std::string text = mJson.dump();
    if (text == mStored)
        return;
    const std::string path = mDir + "/" + mName + "-state.json";
    if (const int error = hbase::replaceFile(path, text, {0600}))
        fail("cannot replace " + path, error);
    mStored = std::move(text);
}

void SdkStateFile::appendCall(const CallRecord& record)
{
    std::ofstream out(mDir + "/" + mName + "-calls.log", std::ios::app);
    out << logField(record.function) << '\t' << record.status << '\t' << logField(record.arguments) << '\n';
}

std::vector<CallRecord> SdkStateFile::calls()
{
    std::vector<CallRecord> records;
    std::ifstream in(mDir + "/" + mName + "-calls.log");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        CallRecord record;
        std::string status;
        std::getline(fields, record.function, '\t');
        std::getline(fields, status, '\t');
        std::getline(fields, record.arguments);
        record.status = std::atoi(status.c_str());
        records.push_back(std::move(record));
    }
    return records;
}

void SdkStateFile::clearCalls()
{
    const std::string path = mDir + "/" + mName + "-calls.log";
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        fail("cannot clear the call log", errno);
}

std::string currentSimulation()
{
    const char* name = std::getenv("HUEMARO_SIMULATION");
    return name ? name : "";
}

void waitAtGate(const std::string& name, const std::string& function)
{
    for (;;) {
        {
            SdkStateFile file(name);
            if (!file.json().contains("controls"))
                return;
            Controls controls = file.json().at("controls").get<Controls>();
            Gate* gate = controls.findGate(function);
            if (!gate)
                return;
            if (!gate->waiting) {
                gate->waiting = true;
                file.json()["controls"] = controls;
                file.save();
            }
        }
        std::this_thread::sleep_for(kGatePollInterval);
    }
}

bool waitForHeldCall(const std::string& name, const std::string& function, int timeoutMs)
{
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
        std::this_thread::sleep_for(kGatePollInterval);
    }
}

} // namespace chartsim
