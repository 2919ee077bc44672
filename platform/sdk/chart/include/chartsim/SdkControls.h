// The test's controls that the chart SDK simulations share, for any locked
// session: Session is a class whose default constructor takes the lock, with
// state() (holding `controls`), save(), file(), seeded() and kName (an
// SdkSession). Those of the call log are simkit's (callLogIn, clearCallLogIn).
#pragma once

#include "chartsim/SdkState.h"
#include "simkit/state_control.h"

#include <algorithm>

namespace chartsim {

template <class Session>
void resetIn()
{
    // Constructing the session takes the lock for this whole function, so the reseed and the log
    // clearing are seen together.
    Session session;
    // Replaces the whole state, including controls, so pending faults and gates vanish too.
    session.state() = Session::seeded();
    session.save();
    // The call log lives in the file apart from the state, so it is cleared separately after the
    // save.
    session.file().clearCalls();
}

template <class Session>
void injectFaultIn(const std::string& function, int status, int times)
{
    Session session;
    // A fault that returns a status: exception false, used up after `times` calls. The brace order
    // must match Fault's fields.
    session.state().controls.faults.push_back({function, status, false, times});
    session.save();
}

template <class Session>
void injectExceptionIn(const std::string& function, int times)
{
    Session session;
    // Status 0 with the exception flag set; runSdkCall then logs -1 and throws once the state is
    // saved.
    session.state().controls.faults.push_back({function, 0, true, times});
    session.save();
}

template <class Session>
void clearFaultsIn()
{
    Session session;
    // Drops every pending fault, including ones with calls left.
    session.state().controls.faults.clear();
    session.save();
}

template <class Session>
void holdCallsIn(const std::string& function)
{
    // runSdkCall waits at its gate before it takes a session, so a held call does not keep the
    // lock, and a later release can still take it.
    Session session;
    // The findGate check keeps a function to one gate, so holding it twice adds nothing; a new
    // gate starts with its flag false.
    if (!session.state().controls.findGate(function))
        session.state().controls.gates.push_back({function, false});
    session.save();
}

template <class Session>
void releaseCallsIn(const std::string& function)
{
    Session session;
    auto& gates = session.state().controls.gates;
    // Erase-remove drops every gate for the function; releasing a function with no gate only saves
    // the unchanged state.
    gates.erase(std::remove_if(gates.begin(), gates.end(), [&](const Gate& g) { return g.function == function; }),
                gates.end());
    session.save();
}

} // namespace chartsim

// The controls that every chart SDK simulation's SimControl header declares
// alike, defined in the SDK's namespace for its Session: reset, injectFault,
// injectException, clearFaults, holdCalls, waitForHeldCall, releaseCalls,
// callLog and clearCallLog.
#define CHARTSIM_CONTROLS(Session)                                                                                     \
    void reset()                                                                                                       \
    {                                                                                                                  \
        chartsim::resetIn<Session>();                                                                                  \
    }                                                                                                                  \
    void injectFault(const std::string& function, int status, int times)                                               \
    {                                                                                                                  \
        chartsim::injectFaultIn<Session>(function, status, times);                                                     \
    }                                                                                                                  \
    void injectException(const std::string& function, int times)                                                       \
    {                                                                                                                  \
        chartsim::injectExceptionIn<Session>(function, times);                                                         \
    }                                                                                                                  \
    void clearFaults()                                                                                                 \
    {                                                                                                                  \
        chartsim::clearFaultsIn<Session>();                                                                            \
    }                                                                                                                  \
    void holdCalls(const std::string& function)                                                                        \
    {                                                                                                                  \
        chartsim::holdCallsIn<Session>(function);                                                                      \
    }                                                                                                                  \
    bool waitForHeldCall(const std::string& function, int timeoutMs)                                                   \
    {                                                                                                                  \
        return chartsim::waitForHeldCall(Session::kName, function, timeoutMs);                                         \
    }                                                                                                                  \
    void releaseCalls(const std::string& function)                                                                     \
    {                                                                                                                  \
        chartsim::releaseCallsIn<Session>(function);                                                                   \
    }                                                                                                                  \
    SIMKIT_CALL_LOG_CONTROLS(Session, chartsim::CallRecord)
