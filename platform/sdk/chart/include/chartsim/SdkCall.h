// One call of a simulated chart SDK, the same for every such SDK: it waits at
// its gate while a test holds it, takes an injected fault or runs its body on
// the instrument, records a failure's text in the instrument's options, saves
// the state and logs the call with what it returned. Traits are those of
// SdkSession, with one more:
//   noteFailure(instrument, lastError, extended)
//                    keeps the failure's texts in the instrument's options
#pragma once

#include "chartsim/SdkSession.h"

#include <map>
#include <string>

namespace chartsim {

// body(instrument) returns the call's status and may change the instrument;
// errorText(status) is the SDK's text for a status the body returned. An
// injected exception is thrown as Exception once the state is saved.
template <class Traits, class Exception, typename Body>
int runSdkCall(const char* function, const std::string& arguments, const char* (*errorText)(int), Body body)
{
    waitAtGate(Traits::kName, function);
    bool thrown = false;
    int status = 0;
    {
        SdkSession<Traits> session;
        auto& instrument = Traits::instrument(session.state());
        Fault fault;
        if (session.state().controls.takeFault(function, fault)) {
            thrown = fault.exception;
            status = fault.status;
            const std::string text = std::string("Simulated failure of ") + function;
            Traits::noteFailure(instrument, text, text);
        } else {
            status = body(instrument);
            if (status != 0)
                Traits::noteFailure(instrument, errorText(status), std::string(function) + ": " + errorText(status));
        }
        session.save();
        session.file().appendCall({function, arguments, thrown ? -1 : status});
    }
    if (thrown)
        throw Exception(std::string(function) + ": simulated SDK exception");
    return status;
}

// The logged arguments of an option call: "key=value", "(null)" for a null.
inline std::string optionArguments(const char* key, const char* value)
{
    return std::string(key ? key : "(null)") + "=" + (value ? value : "(null)");
}

// Whether the options ask for the one colour space the instruments offer:
// CIELab under D50 for the 2 degree observer.
inline bool asksForLabD50(std::map<std::string, std::string>& options)
{
    return options["ColorSpaceDescription.Type"] == "CIELab" && options["Colorimetric.Illumination"] == "D50"
           && options["Colorimetric.Observer"] == "TwoDegree";
}

} // namespace chartsim
