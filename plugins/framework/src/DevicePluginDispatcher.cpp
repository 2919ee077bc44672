#include "CalvoraDevice/DevicePlugin.h"

#include <cctype>
#include <cstring>
#include <string>

#include <cvdevice/CVCoder.h>
#include <cvdevice/CVLog.h>
#include <cvdevice/CVValues.h>

#include "CalvoraDevice/DeviceCenter.h"

namespace CalvoraDevice {

namespace {

constexpr double kLongestLockTimeout = 30.0;

bool is(const char* name, const char* word)
{
    return std::strcmp(name, word) == 0;
}

bool startedByHardware(const Command& command)
{
    return is(command.argumentForKey(Words::Source), Words::Hardware);
}

// "true", "yes", "t", "y" in any capitals: in effect a first letter t or y.
bool meansYes(const char* value)
{
    const int first = std::tolower(static_cast<unsigned char>(value[0]));
    return first == 't' || first == 'y';
}

// A command for another instrument: both paths known and different.
bool isForAnotherDevice(const Command& command, CVStringRef ownPath)
{
    const CVStringRef path = CVDeviceCommandGetDevicePath(command.command());
    if (!path || CVStringGetLength(path) == 0 || !ownPath || CVStringGetLength(ownPath) == 0)
        return false;
    return CVStringCompare(path, ownPath, kCVCompareCaseInsensitive) != 0;
}

} // namespace

void DevicePlugin::didReceiveCommand(const Command& received)
{
    if (isForAnotherDevice(received, devicePath))
        return;
    const std::string name = received.name();
    CVLogDebug("[DevicePlugin::didReceiveCommand] %s\n", name.c_str());

    if (name == Words::DieAQuickDeath) {
        bool alreadyDying;
        {
            const ScopedLock guard(dyingLock);
            alreadyDying = dying;
        }
        if (!alreadyDying)
            die_a_QuickDeath();
        return;
    }
    if (name == Words::Unproxy)
        return;

    // A second hold on the framework's command, so that it can be stamped.
    Command command(received.command());
    stampCommand(command);
    MutableResponse response(command);

    if (checkLockAndRespondAccordinglyForCommand(command)) {
        response.setCode(kCVResponseLockedByAnotherClient);
        response.setMessage(CVResponseCodeGetDescription(kCVResponseLockedByAnotherClient));
        response.post();
        turnRunLoopIfOwn();
        return;
    }

    bool post = true;
    dispatch(command, response, post);

    announceStatus();
    if (post) {
        CVLogInfo("[DevicePlugin::didReceiveCommand] - posting response for cmd %s\n", name.c_str());
        if (response.code() != kCVResponseSuccess && response.message()[0] == '\0')
            response.setMessage(failureText(response.code()));
        // A device class may have posted the response itself already.
        if (!response.isPosted())
            response.post();
    }
    turnRunLoopIfOwn();
}

std::string DevicePlugin::failureText(Error code)
{
    // The library's last error describes a failure of the library call just
    // made; a verdict of the framework or the device class made no such call,
    // and the library's text would be an earlier failure's.
    if (CVResponseCodeIsDeviceError(code)) {
        const char* text = lastErrorText();
        if (text && *text && std::strcmp(text, DevicePlugin::lastErrorText()) != 0)
            return text;
    }
    const char* description = CVResponseCodeGetDescription(code);
    return description ? description : "The instrument failed (error " + std::to_string(code) + ")";
}

void DevicePlugin::dispatch(Command& command, MutableResponse& response, bool& post)
{
    const char* const name = command.name();
    if (is(name, Words::Lock)) {
        Receipt receipt;
        command.receipt(receipt);
        lockHolder = receipt.processIdentifier();
        startLockTimer();
        announceStatus();
    } else if (is(name, Words::Unlock)) {
        Receipt receipt;
        command.receipt(receipt);
        if (!lockHolder.empty() && lockHolder == receipt.processIdentifier()) {
            lockHolder.clear();
            killLockTimer();
        }
        announceStatus();
    } else if (is(name, Words::ClearCalibration)) {
        device()->setCalibrationStatus(0);
        clearCalibration();
        announceStatus();
    } else if (is(name, Words::GetCommands)) {
        const Data table(CVCoderCopyEncodedDataWithRootObject(commandDictionary));
        response.setData(table);
    } else if (is(name, Words::Poll) || is(name, Words::PollLowerCase) || is(name, Words::Status)) {
        post = false;
        announceStatus();
    } else if (is(name, Words::Disable)) {
        CVLogWarning("[DevicePlugin::didReceiveCommand] - Cmd Disable call is deprecated\n");
    } else if (is(name, Words::Enable)) {
        CVLogWarning("[DevicePlugin::didReceiveCommand] - Cmd Enable call is deprecated\n");
    } else if (is(name, Words::SetAttribute)) {
        handleSetAttribute(command, response);
    } else if (is(name, Words::Quit)) {
        // Nothing to do; answered 0.
    } else if (is(name, Words::Calibrate)) {
        handleCalibrate(command, response);
    } else if (is(name, Words::Measure)) {
        handleMeasure(command, response, post);
    } else if (is(name, Words::SetMode)) {
        if (device()->calibrationStatus() == -1)
            response.setCode(kCVResponseModeChangeWhileCalibrating);
        else
            response.setCode(setMode(command.argumentForKey(Words::Mode)));
    } else if (!processCommand(command, response)) {
        response.setCode(kCVResponseCommandNotHandled);
    }
}

void DevicePlugin::handleSetAttribute(const Command& command, MutableResponse& response)
{
    const std::string value = command.argumentForKey(Words::Value);
    const std::string key = command.argumentForKey(Words::Key);
    if (key == Words::AutoCalibratesOnButtonPress) {
        setAutoCalibrateOnButtonPress(meansYes(value.c_str()));
        return;
    }
    if (!processCommand(command, response))
        response.setCode(kCVResponseCommandNotHandled);
    announceStatus();
}

void DevicePlugin::handleCalibrate(const Command& command, MutableResponse& response)
{
    postNotification(Words::BeginCalibrate, false);
    if (startedByHardware(command) && !autoCalibrateOnButtonPress)
        response.setCode(kCVResponseNotCalibratedNoButtonCalibration);
    else
        response.setCode(calibrate());
}

void DevicePlugin::handleMeasure(const Command& command, MutableResponse& response, bool& post)
{
    MutableDevice* const record = device();
    if (record->calibrationStatus() != 1 && !canMeasureUncalibrated()) {
        response.setCode(autoCalibrateOnButtonPress ? kCVResponseNotCalibrated
                                                    : kCVResponseNotCalibratedNoButtonCalibration);
        return;
    }
    if (!startedByHardware(command) && !record->softwareMeasurementAvailable()) {
        response.setCode(kCVResponseSoftwareMeasurementUnavailable);
        return;
    }
    if (supportsAdvancedMeasure()) {
        post = false;
        advancedMeasure(command);
        return;
    }
    MutableMeasurementSet set;
    const Error code = measure(set);
    response.setCode(code);
    if (code == kCVResponseSuccess)
        response.setMeasurementSet(set);
}

// ---- The client lock ----

bool DevicePlugin::checkLockAndRespondAccordinglyForCommand(const Command& command)
{
    if (lockHolder.empty() || startedByHardware(command))
        return false;
    Receipt receipt;
    command.receipt(receipt);
    if (lockHolder == receipt.processIdentifier()) {
        startLockTimer();
        return false;
    }
    const char* const name = command.name();
    return !(is(name, Words::GetCommands) || is(name, Words::Poll) || is(name, Words::PollLowerCase)
             || is(name, Words::Status));
}

void DevicePlugin::startLockTimer()
{
    killLockTimer();
    double interval = lockTimeout();
    if (!(interval > 0.0))
        interval = 0.0;
    if (interval > kLongestLockTimeout)
        interval = kLongestLockTimeout;
    lockTimer = DeviceCenter::distributedCenter().addTimer(interval, false, &deviceLockTimerCallback, this);
}

void DevicePlugin::killLockTimer()
{
    releaseTimer(lockTimer);
}

void DevicePlugin::deviceLockTimerCallback(CFRunLoopTimerRef, void* context)
{
    if (!context)
        return;
    auto* const plugin = static_cast<DevicePlugin*>(context);
    releaseTimer(plugin->lockTimer);
    plugin->lockHolder.clear();
    plugin->announceStatusNoRunLoop();
    plugin->turnRunLoopIfOwn();
}

} // namespace CalvoraDevice
