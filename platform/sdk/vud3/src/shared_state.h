// The state that tests and every SDK process share: attached devices with
// their settings, scripted readings, faults and the call log. It lives in
// files under the session's runtime folder (huemaro-sdk/), guarded by an
// flock.
#ifndef VUD3SDK_SHARED_STATE_H
#define VUD3SDK_SHARED_STATE_H

#include "vud3sdk/vud3SimControl.h"

#include "base/lock_file.h"

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace vud3sim {

struct Fault {
    std::string function;
    std::string path;
    int status = 0;
    int remaining = 1; // calls still to fail; -1: every call
};

// Holds the calls of one function until the test releases them.
struct Gate {
    std::string function;
    std::string path;
    bool waiting = false; // a call has reached the gate
};

// How often a call held at a gate, or a test waiting for one, looks again.
constexpr std::chrono::milliseconds gatePollInterval{5};

using Reading = std::array<double, 3>;

struct SharedState {
    std::string simulation; // the simulation file the devices were seeded from
    std::vector<Device> devices;
    std::map<std::string, Rgb> displayedRgb;
    std::map<std::string, std::vector<Reading>> scriptedXYZ;
    std::map<std::string, std::vector<Reading>> scriptedAmbient;
    std::vector<Fault> faults;
    std::vector<Gate> gates;

    Device* find(const std::string& path);
    Gate* findGate(const std::string& function, const std::string& path);

    // Status of an injected fault for this call, consuming a one-time
    // fault; 0 when the call is not to fail.
    int takeFault(const std::string& function, const std::string& path);
};

// Holds the shared state locked against every other thread and process for
// its lifetime (an flock on a descriptor of its own, which also keeps the
// threads of one process apart). The first use in a session seeds the
// devices from the simulation file.
class StateLock {
public:
    StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    SharedState& state() { return mState; }
    void save();
    void replace(SharedState state);

    void appendCall(const CallRecord& record);
    std::vector<CallRecord> calls();
    void clearCalls();

private:
    std::string mDir;
    hbase::LockFile mLock; // released even when reading the state throws in the constructor
    SharedState mState;
    std::string mStored; // the state as read, so that save writes changes only
};

// A state holding only the vud3 instruments of the simulation file named by
// HUEMARO_SIMULATION (none without one), with their faults.
SharedState seededState();
// The name of that simulation file; empty without one.
std::string currentSimulation();

} // namespace vud3sim

#endif
