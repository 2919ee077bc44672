// The table's own commands: position, home, cancel, reset and attributes.
#include "VuIO.h"

#include <cstdio>
#include <optional>

#include <cvdevice/CVLog.h>

#include "VuIOTables.h"
#include "vuiosdk/OculenIO.h"

using namespace CalvoraDevice;
using namespace vuio;

namespace {

// How long "__RESET__" waits for a running scan to answer its cancel.
constexpr double kResetWaitSeconds = 10.0;

// Exact, case-sensitive match of a command name against a word.
bool is(const char* name, const char* word)
{
    return std::string(name) == word;
}

// Normalises only the four spellings "Yes", "YES", "No" and "NO" to lower case. Anything else,
// such as "yes" or "True", passes through unchanged, so "yes" still compares equal later.
std::string yesNo(std::string value)
{
    if (value == "Yes" || value == "YES")
        return "yes";
    if (value == "No" || value == "NO")
        return "no";
    return value;
}

// An argument sent as a framework number, or as decimal text.
bool numberArgument(const Command& command, const char* key, double& value)
{
    // A number-typed argument is taken first. Otherwise the text must parse wholly, so "12.5 "
    // gives 12.5 while "12mm" fails and leaves value as it was.
    if (const std::optional<double> number = command.numberArgumentForKey(key)) {
        value = *number;
        return true;
    }
    return parseNumber(command.argumentForKey(key), value);
}

} // namespace

// SDK exceptions from any handler become an answer through answerSdkException; other exceptions
// are not caught here.
bool VuIO::processCommand(const Command& command, MutableResponse& response)
{
    try {
        return handleCommand(command, response);
    } catch (const VUSDK::Exception& error) {
        return answerSdkException(command, response, "VuIO", error);
    }
}

// Reset and cancel are checked before the busy test, so they still act during a scan. Every other
// command is refused while measuring, and false tells the caller the name is not one of the
// table's.
bool VuIO::handleCommand(const Command& command, MutableResponse& response)
{
    const char* name = command.name();
    if (is(name, "__RESET__")) {
        response.setCode(kCVResponseSuccess);
        // The running scan is cancelled and allowed to end before the head
        // moves, so that two scans never overlap.
        if (isMeasuring()) {
            setCancelRequested(true);
            waitForScanToEnd(kResetWaitSeconds);
        }
        goHome();
        return true;
    }
    if (is(name, "CancelMeasure") || is(name, "MeasureCancel")) {
        response.setCode(kCVResponseSuccess);
        // During a scan, cancelling only raises the flag the worker checks; with no scan running,
        // the head is sent home at once.
        if (isMeasuring())
            setCancelRequested(true);
        else
            goHome();
        return true;
    }
    if (isMeasuring()) {
        response.setCode(kCVResponseBusyScanning);
        response.setMessage(kScanRunningText);
        response.post();
        return true;
    }
    if (is(name, "SetAttribute")) {
        setAttribute(command, response);
        return true;
    }
    if (is(name, "SetDevicePosition")) {
        setDevicePosition(command, response);
        return true;
    }
    if (is(name, "GetDevicePosition")) {
        getDevicePosition(response);
        return true;
    }
    if (is(name, "GoHome")) {
        // The SDK call runs under sdkLock, so it cannot interleave with SDK calls made elsewhere
        // under the same lock.
        const ScopedLock guard(sdkLock);
        const int result = VU_GoToHomePosition();
        logIfError("VU_GoToHomePosition", result);
        answerLibraryResult(response, result);
        return true;
    }
    return false;
}

void VuIO::setAttribute(const Command& command, MutableResponse& response)
{
    const std::string key = command.argumentForKey("key");
    const std::string value = yesNo(command.argumentForKey("value"));
    if (key == "LowResolutionScan") {
        // Only "yes" after normalising enables it; any other value, such as "true", disables it.
        mLowResolutionScan = value == "yes";
        // setRecognitionLimits takes sdkLock itself, so it is called outside the lock.
        setRecognitionLimits(mLowResolutionScan);
        response.setCode(kCVResponseSuccess);
    } else {
        const ScopedLock guard(sdkLock);
        const int result = VU_SetOption(key.c_str(), value.c_str());
        logIfError("VU_SetOption", result);
        answerLibraryResult(response, result);
    }
    // Runs after both branches, even when the SDK rejected the option.
    updateAttributes();
    announceStatus();
}

void VuIO::setDevicePosition(const Command& command, MutableResponse& response)
{
    double x = 0.0, y = 0.0;
    // Text that is no number must not send the head to 0,0.
    if (!numberArgument(command, "x", x) || !numberArgument(command, "y", y)) {
        response.setCode(kCVResponseInvalidArgument);
        response.setMessage("x and y must be decimal numbers");
        return;
    }
    const ScopedLock guard(sdkLock);
    const int result = VU_SetPosition(static_cast<float>(x), static_cast<float>(y));
    logIfError("VU_SetPosition", result);
    answerLibraryResult(response, result);
    // The hold option is cleared after the move; its result is only logged and does not change the
    // answer.
    logIfError("VUT_HOLD_POSITION ", VU_SetOption("VUTHoldPosition", "no"));
}

void VuIO::getDevicePosition(MutableResponse& response)
{
    float x = 0.0f, y = 0.0f;
    int result;
    {
        const ScopedLock guard(sdkLock);
        result = VU_GetPosition(&x, &y);
    }
    logIfError("VU_GetPosition", result);
    response.setCode(sdkError2Error(result));
    if (result == 0) {
        char text[96];
        // Six decimals each, e.g. "12.500000,3.000000".
        std::snprintf(text, sizeof text, "%f,%f", x, y);
        response.setMessage(text);
    } else {
        response.setMessage(option("LastError"));
    }
}
