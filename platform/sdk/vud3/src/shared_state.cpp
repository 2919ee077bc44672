#include "shared_state.h"

#include "sim/virtual_card.h"

#include "base/atomic_file.h"
#include "base/folders.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

using nlohmann::json;

namespace vud3sim {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Calibration, source, time, fileName, displayName, displayMfg, displayModel,
                                   internalKey, displayType)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LedSettings, config, offTime, onTime, repetition)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Device, path, serial, display, diffuserOn, productType, productName, firmwareVersion,
                                   firmwareDate, calibrations, selectedCalibration, selectionSticks, led,
                                   measurementMode, integrationTime, targetLCDTime, supportPath)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Rgb, r, g, b)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Fault, function, path, status, remaining)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Gate, function, path, waiting)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SharedState, simulation, devices, displayedRgb, scriptedXYZ, scriptedAmbient, faults,
                                   gates)

Device* SharedState::find(const std::string& path)
{
    auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.path == path; });
    return it == devices.end() ? nullptr : &*it;
}

Gate* SharedState::findGate(const std::string& function, const std::string& path)
{
    auto it = std::find_if(gates.begin(), gates.end(),
                           [&](const Gate& g) { return g.function == function && (g.path.empty() || g.path == path); });
    return it == gates.end() ? nullptr : &*it;
}

int SharedState::takeFault(const std::string& function, const std::string& path)
{
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->function != function || (!it->path.empty() && it->path != path))
            continue;
        const int status = it->status;
        if (it->remaining > 0 && --it->remaining == 0)
            faults.erase(it);
        return status;
    }
    return 0;
}

namespace {

std::string sharedDir()
{
    return huemaro::sim::runtimeDirectory() + "/huemaro-sdk";
}

std::string statePath(const std::string& dir)
{
    return dir + "/vud3-state.json";
}
std::string callsPath(const std::string& dir)
{
    return dir + "/vud3-calls.log";
}

void fail(const std::string& what)
{
    throw std::runtime_error("vud3 simulation: " + what + ": " + std::strerror(errno));
}

// Tabs and line ends would break the one-record-per-line log.
std::string logField(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

StateLock::StateLock()
    : mDir(sharedDir())
{
    if (const int error = hbase::makeFolders(mDir, 0700)) {
        errno = error;
        fail("cannot create " + mDir);
    }
    if (const int error = mLock.acquire(mDir + "/vud3.lock")) {
        errno = error;
        fail("cannot lock the state in " + mDir);
    }
    bool loaded = false;
    if (std::ifstream in(statePath(mDir)); in) {
        mStored.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        try {
            json::parse(mStored).get_to(mState);
            loaded = true;
        } catch (const json::exception&) {
            // A state damaged by hand: start over rather than leave every
            // SDK call failing.
        }
    }
    // A test that switched to another simulation file starts from its devices.
    if (!loaded || mState.simulation != currentSimulation())
        mState = seededState();
}

void StateLock::save()
{
    std::string text = json(mState).dump();
    if (text == mStored)
        return;
    // Replaced in one step, so that a reader never sees half a state.
    if (const int error = hbase::replaceFile(statePath(mDir), text, {0600})) {
        errno = error;
        fail("cannot replace " + statePath(mDir));
    }
    mStored = std::move(text);
}

void StateLock::replace(SharedState state)
{
    mState = std::move(state);
    save();
}

void StateLock::appendCall(const CallRecord& record)
{
    std::ofstream out(callsPath(mDir), std::ios::app);
    out << logField(record.function) << '\t' << logField(record.path) << '\t' << record.status << '\t'
        << logField(record.arguments) << '\n';
}

std::vector<CallRecord> StateLock::calls()
{
    std::vector<CallRecord> records;
    std::ifstream in(callsPath(mDir));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        CallRecord record;
        std::string status;
        std::getline(fields, record.function, '\t');
        std::getline(fields, record.path, '\t');
        std::getline(fields, status, '\t');
        std::getline(fields, record.arguments);
        record.status = std::atoi(status.c_str());
        records.push_back(std::move(record));
    }
    return records;
}

void StateLock::clearCalls()
{
    if (std::remove(callsPath(mDir).c_str()) != 0 && errno != ENOENT)
        fail("cannot clear the call log");
}

} // namespace vud3sim
