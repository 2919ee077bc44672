// The parts of an SDK simulation's control interface and call path that only
// touch faults, gates and the call log, for any locked state: Locked is a
// class whose default constructor takes the lock, with state() (holding
// `faults` and `gates`), save() and file().
#pragma once

#include "simkit/shared_state.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace simkit {

template <class Locked>
void injectFaultIn(const std::string& function, int status, Repeat repeat, const std::string& path)
{
    Locked lock;
    lock.state().faults.push_back({function, path, status, repeat == Repeat::Always ? -1 : 1});
    lock.save();
}

template <class Locked>
void clearFaultsIn()
{
    Locked lock;
    lock.state().faults.clear();
    lock.save();
}

template <class Locked>
void holdCallsIn(const std::string& function, const std::string& path)
{
    Locked lock;
    lock.state().gates.push_back({function, path, false});
    lock.save();
}

template <class Locked>
bool waitForHeldCallIn(const std::string& function, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            Locked lock;
            for (const Gate& gate : lock.state().gates) {
                if (gate.function == function && gate.waiting)
                    return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kGatePollInterval);
    }
}

template <class Locked>
void releaseCallsIn(const std::string& function)
{
    Locked lock;
    auto& gates = lock.state().gates;
    gates.erase(std::remove_if(gates.begin(), gates.end(), [&](const Gate& g) { return g.function == function; }),
                gates.end());
    lock.save();
}

// The calls logged so far, as the state's file() records them.
template <class Locked>
auto callLogIn()
{
    Locked lock;
    return lock.file().calls();
}

template <class Locked>
void clearCallLogIn()
{
    Locked lock;
    lock.file().clearCalls();
}

// Waits while a test holds calls of this function for the path (or every
// path), the state unlocked meanwhile.
template <class Locked>
void passGatesIn(const char* function, const std::string& path)
{
    for (;;) {
        {
            Locked lock;
            Gate* gate = findGate(lock.state().gates, function, path);
            if (!gate)
                return;
            if (!gate->waiting) {
                gate->waiting = true;
                lock.save();
            }
        }
        std::this_thread::sleep_for(kGatePollInterval);
    }
}

// One SDK call's pass over the shared state. It waits at the test's gates
// for the path gatePath() names; then, holding sessionMutex (the process's
// own state between calls) and the state's lock, step(state, path) gives the
// call's status and names the instrument it concerned, the state is saved and
// the call logged. noteStatus(status) runs under sessionMutex, with
// internalError when the state could not be used.
template <class Locked, class GatePath, class Step, class NoteStatus>
int passIn(const char* function, GatePath&& gatePath, const std::string& arguments, std::mutex& sessionMutex,
           int internalError, Step&& step, NoteStatus&& noteStatus)
{
    int status = internalError;
    try {
        passGatesIn<Locked>(function, gatePath());
        std::lock_guard<std::mutex> session(sessionMutex);
        Locked lock;
        std::string path;
        status = step(lock.state(), path);
        lock.save();
        lock.file().appendCall({function, path, arguments, status});
        noteStatus(status);
    } catch (const std::exception&) {
        std::lock_guard<std::mutex> session(sessionMutex);
        noteStatus(status);
    }
    return status;
}

} // namespace simkit

// callLog and clearCallLog of an SDK simulation whose log holds Records,
// defined in the SDK's namespace for its locked state.
#define SIMKIT_CALL_LOG_CONTROLS(Locked, Record)                                                                       \
    std::vector<Record> callLog()                                                                                      \
    {                                                                                                                  \
        return simkit::callLogIn<Locked>();                                                                            \
    }                                                                                                                  \
    void clearCallLog()                                                                                                \
    {                                                                                                                  \
        simkit::clearCallLogIn<Locked>();                                                                              \
    }

// The control calls of faults, gates and the call log that every device SDK
// simulation's SimControl header declares alike, defined in the SDK's
// namespace for its locked state: injectFault, clearFaults, holdCalls,
// waitForHeldCall, releaseCalls, callLog and clearCallLog.
#define SIMKIT_CALL_CONTROLS(Locked)                                                                                   \
    void injectFault(const std::string& function, int status, simkit::Repeat repeat, const std::string& path)          \
    {                                                                                                                  \
        simkit::injectFaultIn<Locked>(function, status, repeat, path);                                                 \
    }                                                                                                                  \
    void clearFaults()                                                                                                 \
    {                                                                                                                  \
        simkit::clearFaultsIn<Locked>();                                                                               \
    }                                                                                                                  \
    void holdCalls(const std::string& function, const std::string& path)                                               \
    {                                                                                                                  \
        simkit::holdCallsIn<Locked>(function, path);                                                                   \
    }                                                                                                                  \
    bool waitForHeldCall(const std::string& function, int timeoutMs)                                                   \
    {                                                                                                                  \
        return simkit::waitForHeldCallIn<Locked>(function, timeoutMs);                                                 \
    }                                                                                                                  \
    void releaseCalls(const std::string& function)                                                                     \
    {                                                                                                                  \
        simkit::releaseCallsIn<Locked>(function);                                                                      \
    }                                                                                                                  \
    SIMKIT_CALL_LOG_CONTROLS(Locked, simkit::CallRecord)
