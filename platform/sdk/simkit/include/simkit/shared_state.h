// What every spectrophotometer SDK simulation shares with the tests that
// steer it: a state file per SDK under $XDG_RUNTIME_DIR/huemaro-sdk/, locked
// with flock, holding the instruments, faults to inject and gates; and a log of
// the SDK calls beside it. A test and the SDK inside a plug-in host process
// see the same state.
#pragma once

#include "base/lock_file.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace simkit {

enum class Repeat {
    Once,
    Always
};

struct Fault {
    std::string function;
    std::string path; // "" for every instrument
    int status = 0;
    int remaining = 1; // calls still to fail; -1: every call
};

// Holds the calls of one function until the test releases them.
struct Gate {
    std::string function;
    std::string path;     // "" for every instrument
    bool waiting = false; // a call has reached the gate
};

struct CallRecord {
    std::string function;
    std::string path;      // the instrument's path; "" for library-wide calls
    std::string arguments; // the values passed in, as text
    int status = 0;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Fault, function, path, status, remaining)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Gate, function, path, waiting)

// How often a call held at a gate, or a test waiting for one, looks again.
constexpr std::chrono::milliseconds kGatePollInterval{5};

// The status of an injected fault for this call, consuming a one-time
// fault; 0 when the call is not to fail.
int takeFault(std::vector<Fault>& faults, const std::string& function, const std::string& path);
Gate* findGate(std::vector<Gate>& gates, const std::string& function, const std::string& path);

// The files of one SDK's state, locked against every other thread and
// process for the object's lifetime (an flock on a descriptor of its own).
class StateFile {
public:
    // sdk names the files: "<sdk>-state.json", "<sdk>-calls.log", "<sdk>.lock".
    explicit StateFile(const std::string& sdk);
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    // The stored state; null when there is none yet or it cannot be parsed.
    const nlohmann::json& stored() const { return mStored; }
    // Replaces the state in one step (readers never see half of it); writes
    // nothing when it did not change.
    void save(const nlohmann::json& state);

    void appendCall(const CallRecord& record);
    std::vector<CallRecord> calls() const;
    void clearCalls();

private:
    std::string mDir;
    std::string mSdk;
    hbase::LockFile mLock;
    nlohmann::json mStored;
    std::string mStoredText;
};

// The simulation file the state of a session was seeded from: the value of
// HUEMARO_SIMULATION, "" without one.
std::string currentSimulation();

// Formats the arguments of a call for the log: "name=value name=value".
class Arguments {
public:
    template <class Value>
    Arguments& operator()(const char* name, const Value& value)
    {
        if (!mText.empty())
            mText += ' ';
        mText += name;
        mText += '=';
        mText += toText(value);
        return *this;
    }
    const std::string& str() const { return mText; }

private:
    static std::string toText(const std::string& value) { return value; }
    static std::string toText(const char* value) { return value ? value : "(null)"; }
    template <class Number>
    static std::string toText(Number value)
    {
        return std::to_string(value);
    }
    std::string mText;
};

} // namespace simkit
