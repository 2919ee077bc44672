#include "device/DeviceController.h"

#include "device/ClientKeys.h"
#include "device/DeviceCenter.h"
#include "device/FrameworkText.h"
#include "device/SpectrophotometerKeys.h"

#include <cvdevice/CVCommand.h>
#include <cvdevice/CVDeviceCenter.h>
#include <cvdevice/CVDeviceRecord.h>
#include <cvdevice/CVLog.h>
#include <cvdevice/CVValues.h>

#include <algorithm>

namespace CalvoraDevice {
inline namespace Client {

DeviceController::DeviceController(const std::string& identifier_)
    : identifier(identifier_)
    , pendingReceipt(CVReceiptCreate(constString("")), true)
{
}

DeviceController::~DeviceController()
{
    // Never throws: a controller that ends only leaves the centre's lists.
    try {
        DeviceCenter* centre = DeviceCenter::distributedCenter();
        centre->unregisterDeviceObserver(this, identifier);
        centre->unregisterCommandResponseObserver(this, identifier);
    } catch (const std::exception&) {
        CVLogError("DeviceController %s ended without a device centre\n", identifier.c_str());
    }
}

void DeviceController::registerObservers()
{
    DeviceCenter* centre = DeviceCenter::distributedCenter();
    centre->registerDeviceObserver(this, identifier);
    centre->registerCommandResponseObserver(this, identifier, true);
    // A device the centre knew before this controller existed would stay
    // unseen until its next status.
    std::vector<Device> known;
    if (findDevices(known) && !known.empty())
        deviceDidChange(known.front(), kCVDeviceChangeUpdated);
}

// ---- Commands and queries ----

void DeviceController::sendNamed(const std::string& commandName)
{
    sendCommand(Command(commandName));
}

void DeviceController::measure()
{
    sendNamed("Measure");
}
void DeviceController::enable()
{
    sendNamed("Enable");
}
void DeviceController::disable()
{
    sendNamed("Disable");
}
void DeviceController::calibrate()
{
    sendNamed("Calibrate");
}
void DeviceController::calibrateBlack()
{
    sendNamed("CalibrateBlack");
}

void DeviceController::setMode(const std::string& mode)
{
    Command command("SetMode");
    command.setArgumentForKey(mode, "Mode");
    sendCommand(command);
}

bool DeviceController::isEnabled()
{
    const Device* d = device();
    return d && d->enabled();
}

int DeviceController::calibrationStatus()
{
    const Device* d = device();
    const int status = d ? d->calibrationStatus() : 0;
    return status == 1 || status == -1 ? status : 0;
}

bool DeviceController::isBlackCalibrated()
{
    const Device* d = device();
    return d && d->stringAttributeForKey("IsBlackCalibrated") == "true";
}

int DeviceController::sensorPosition()
{
    const Device* d = device();
    const std::string position = d ? d->stringAttributeForKey("SensorPosition") : std::string();
    static const char* const positions[] = {"WhiteTile", "Substrate", "Projector", "Ambient"};
    for (int i = 0; i < 4; ++i) {
        if (position == positions[i])
            return i;
    }
    return -1;
}

std::string DeviceController::mode()
{
    const Device* d = device();
    return d ? d->mode() : std::string();
}

bool DeviceController::supportsMode(const std::string& mode)
{
    const std::vector<std::string> all = modes();
    return std::find(all.begin(), all.end(), mode) != all.end();
}

std::vector<std::string> DeviceController::modes()
{
    const Device* d = device();
    return d ? d->modes() : std::vector<std::string>();
}

int DeviceController::illuminationMode()
{
    return -1;
}

int DeviceController::lastLaunchErrorCode()
{
    const Device* d = device();
    int code = 0;
    return d && d->intAttributeForKey(kCVDeviceLastLaunchErrorCode, code) ? code : 0;
}

std::string DeviceController::serialNumber()
{
    const Device* d = device();
    return d ? d->serialNumber() : std::string();
}

std::string DeviceController::calibrationMatrix()
{
    const Device* d = device();
    return d ? d->calibrationMatrix() : std::string();
}

// ---- Listeners and steps ----

void DeviceController::addListener(IDeviceControllerListener* listener)
{
    if (!listener || std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
        return;
    listeners.push_back(listener);
    if (connected)
        listenerAddedWhileConnected(listener);
    else
        listenerAddedWhileDisconnected(listener);
}

void DeviceController::setStep(int step, bool notify)
{
    currentStep = step;
    if (notify)
        notifyStepChanged();
}

void DeviceController::advanceStep()
{
    if (lastLaunchErrorCode() != 0)
        return;
    currentStep = nextStep();
    performStep();
    notifyStepChanged();
}

void DeviceController::notifyError(int code)
{
    forEachListener(
        [&](IDeviceControllerListener* listener) { listener->deviceControllerDidReceiveError(this, code); });
}

void DeviceController::notifyDeviceChanged()
{
    forEachListener([this](IDeviceControllerListener* listener) { listener->deviceControllerDidChangeDevice(this); });
}

void DeviceController::notifyStepChanged()
{
    forEachListener(
        [this](IDeviceControllerListener* listener) { listener->deviceControllerDidChangeStep(this, currentStep); });
}

void DeviceController::listenerAddedWhileConnected(IDeviceControllerListener* listener)
{
    setStep(kStepReady, false);
    listener->deviceControllerDidChangeStep(this, kStepReady);
}

void DeviceController::deviceConnected()
{
    setStep(kStepReady, true);
}

bool DeviceController::resumeOrStartReady(bool notify)
{
    const bool fresh = currentStep == kStepNoDevice || currentStep == kStepError;
    setStep(fresh ? kStepReady : currentStep, notify);
    return fresh;
}

void DeviceController::listenerAddedWhileDisconnected(IDeviceControllerListener* listener)
{
    currentStep = kStepNoDevice;
    listener->deviceControllerDidChangeStep(this, currentStep);
}

void DeviceController::deviceDisconnected()
{
    setStep(kStepNoDevice, true);
}

const Device* DeviceController::device() const
{
    return DeviceCenter::distributedCenter()->deviceByPath(devicePath);
}

bool DeviceController::deviceUsable() const
{
    return connected && device();
}

// ---- Device tracking ----

void DeviceController::deviceDidChange(const Device& changed, int change)
{
    const bool current = isCurrentDevice(changed);
    if (current) {
        updateConnectionState();
        if (change == kCVDeviceChangeUpdated)
            deviceAttributesChanged(changed.changesSinceLastUpdate());
    }
    if (change == kCVDeviceChangeRemoved && changed.path() == devicePath) {
        std::vector<Device> others;
        if (findDevices(others)) {
            const auto other =
                std::find_if(others.begin(), others.end(), [this](const Device& d) { return d.path() != devicePath; });
            if (other == others.end())
                devicePath.clear(); // the next device reported is adopted
            else
                switchToDevice(other->path());
        }
    }
    notifyDeviceChanged();
}

bool DeviceController::isCurrentDevice(const Device& candidate)
{
    if (devicePath.empty())
        devicePath = candidate.path();
    return candidate.path() == devicePath;
}

bool DeviceController::findDevices(std::vector<Device>& list) const
{
    list.clear();
    const CVArrayRef found = CVDeviceCenterCopyDevicesWithName(CVDeviceCenterGetDistributedCenter(),
                                                               CVStringWithCStringUsingEncoding(identifier.c_str(), 0));
    if (!found)
        return false;
    const Type array(found, true);
    for (size_t i = 0, count = CVArrayGetCount(found); i < count; ++i) {
        const CVTypeRef entry = __CVDynamicCastHelper(CVArrayGetValueAtIndex(found, i), "CVDeviceRef");
        if (!entry)
            continue;
        Device candidate(entry, false);
        if (candidate.connected() && candidate.available() && candidate.enabled())
            list.push_back(std::move(candidate));
    }
    return true;
}

bool DeviceController::switchToDevice(const std::string& path)
{
    const CVDeviceRef found = CVDeviceCenterGetDeviceByPath(CVDeviceCenterGetDistributedCenter(),
                                                            CVStringWithCStringUsingEncoding(path.c_str(), 0));
    if (!found)
        return false;
    connected = false;
    currentStep = kStepNoDevice;
    awaitingResponse = false;
    devicePath = path;
    deviceDidChange(Device(found, false), kCVDeviceChangeUpdated);
    return true;
}

void DeviceController::updateConnectionState()
{
    // A device whose plug-in failed to start cannot measure: it counts as
    // not connected, and the failure is reported once.
    const int launchError = lastLaunchErrorCode();
    const Device* d = device();
    const bool nowConnected = launchError == 0 && d && d->connected() && d->available() && d->enabled();
    if (nowConnected != connected) {
        connected = nowConnected;
        awaitingResponse = false;
        if (connected)
            deviceConnected();
        else
            deviceDisconnected();
    }
    if (launchError != 0 && launchError != reportedLaunchError)
        notifyError(launchError);
    reportedLaunchError = launchError;
}

void DeviceController::deviceAttributesChanged(unsigned flags)
{
    const Device* d = device();
    if (!d || !connected)
        return;
    if (flags & kCVDeviceChangedCalibrationStatus)
        calibrationStatusChanged(d->calibrationStatus());
    if (flags & kCVDeviceChangedMode)
        modeChanged(d->mode());
    if (flags & kCVDeviceChangedModes)
        modesChanged(d->modes());
    if (flags & kCVDeviceChangedSoftwareMeasurement)
        softwareMeasurementAvailableChanged(d->softwareMeasurementAvailable());
    if (flags & kCVDeviceChangedAttributes) {
        const std::map<std::string, std::string> changed = changedAttributes(knownAttributes, d->attributes());
        knownAttributes = d->attributes();
        if (!changed.empty())
            attributesChanged(changed);
    }
}

std::map<std::string, std::string> DeviceController::changedAttributes(const std::map<std::string, std::string>& before,
                                                                       const std::map<std::string, std::string>& after)
{
    std::map<std::string, std::string> changed;
    for (const auto& [key, value] : before) {
        const auto now = after.find(key);
        if (now == after.end())
            changed[key] = std::string();
        else if (now->second != value)
            changed[key] = now->second;
    }
    for (const auto& [key, value] : after) {
        if (!before.count(key))
            changed[key] = value;
    }
    return changed;
}

// ---- Sending and routing ----

void DeviceController::sendCommand(const Command& command)
{
    const Device* d = device();
    if (!d)
        return;
    // Awaited only once it went out: a send that raised leaves nothing pending.
    pendingReceipt = d->sendCommand(command);
    awaitingResponse = true;
}

bool DeviceController::fromButton(const Command& command)
{
    return command.argumentForKey(kCVDeviceCommandArgSource) == kCVDeviceCommandArgHardware;
}

bool DeviceController::isAwaitedAnswer(const Command& command) const
{
    // The device's own notifications (the button's "BeginMeasure") carry no
    // receipt: they are no answer, and no receipt can be made of them.
    return CVDeviceCommandGetReceipt(static_cast<CVDeviceCommandRef>(command.ref()))
           && pendingReceipt.isEqualTo(command.receipt());
}

void DeviceController::didReceiveCommandResponse(const CommandResponse& response)
{
    const Command command = response.command();
    if (devicePath.empty() || command.devicePath() != devicePath)
        return;
    const std::string commandName = command.name();
    const int error = response.errorCode();
    if (awaitingResponse && commandName != kCVDeviceCommandBeginCalibrate && !isAwaitedAnswer(command))
        return; // the answer to an earlier command, or a notification of the device
    // A reading nobody waits for, that no button started, is the late answer to
    // a command given up: handed on, it would pass for the reading of whatever
    // is measured next.
    if (!awaitingResponse && commandName == kCVDeviceCommandMeasure && !fromButton(command)
        && !answersMeasureRowByRow()) {
        CVLogInfo("DeviceController %s: a Measure answer that no command waits for is ignored\n", identifier.c_str());
        return;
    }
    awaitingResponse = false;

    if (commandName == kCVDeviceCommandBeginCalibrate)
        beginCalibrateResponse(command);
    else if (commandName == kCVDeviceCommandCalibrate || commandName == kCVDeviceVuProCommandCalibrateBlack)
        calibrateResponse(command, error);
    else if (commandName == kCVDeviceCommandCancelMeasure)
        cancelMeasureResponse(command);
    else if (commandName == kCVDeviceCommandBeginMeasure)
        beginMeasureResponse(command);
    else if (commandName == kCVDeviceCommandMeasure)
        measureResponse(command, response.containsMeasurements() ? response.measurements() : std::vector<Measurement>(),
                        error);
    else if (commandName == kCVDeviceCommandSetMode)
        setModeResponse(command, error);
    else if (commandName == kCVDeviceVuKadraCommandPrescan)
        prescanResponse(command, error);
    else if (!handleResponse(response))
        otherResponse(command, error);
}

// ---- Hooks without work of their own ----

void DeviceController::beginCalibrateResponse(const Command&)
{
}
void DeviceController::beginMeasureResponse(const Command&)
{
}
void DeviceController::setModeResponse(const Command&, int)
{
}
void DeviceController::otherResponse(const Command&, int)
{
}
void DeviceController::cancelMeasureResponse(const Command&)
{
}
void DeviceController::prescanResponse(const Command&, int)
{
}
bool DeviceController::handleResponse(const CommandResponse&)
{
    return false;
}
void DeviceController::calibrationStatusChanged(int)
{
}
void DeviceController::modeChanged(const std::string&)
{
}
void DeviceController::modesChanged(const std::vector<std::string>&)
{
}
void DeviceController::softwareMeasurementAvailableChanged(bool)
{
}
void DeviceController::attributesChanged(const std::map<std::string, std::string>&)
{
}

} // namespace Client
} // namespace CalvoraDevice
