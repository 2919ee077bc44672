/*
 * Drives the display colorimeter with a stored-calibration key and an LED flash ahead of each
 * measurement: measure sets measureWhenLedSet and sends SetLed, and handleResponse sends the real
 * Measure only when that SetLed answer succeeds. handleResponse also turns a successful
 * GetCalibrations answer into a list of internal keys for listeners of
 * VuD3DeviceControllerListener, and hands every other answer to ColorimeterController. The base's
 * connection handling runs only when the device reports ProductType 1.
 */
#include "device/Devices/VuD3DeviceController.h"

#include "device/ClientKeys.h"

#include <cstdlib>

#include <cvdevice/CVResponseCodes.h>

namespace CalvoraDevice {
inline namespace Client {

namespace {

const std::string kCalibrationKeyAttribute = "Calibration_InternalKey";

} // namespace

VuD3DeviceController::VuD3DeviceController()
    : ColorimeterController(kDeviceIdentifierVuD3)
{
}

void VuD3DeviceController::measure()
{
    if (!deviceUsable())
        return;
    leaveErrorStep();
    measureWhenLedSet = true;
    flashLed();
}

std::string VuD3DeviceController::calibrationKey() const
{
    // Without a usable device the key is empty.
    return deviceUsable() ? device()->stringAttributeForKey(kCalibrationKeyAttribute) : std::string();
}

bool VuD3DeviceController::setCalibrationKey(const std::string& key, bool measureAfter)
{
    // Selecting the key already active sends nothing and, even with measureAfter, does not
    // measure.
    if (!deviceUsable() || calibrationKey() == key)
        return false;
    if (measureAfter)
        leaveErrorStep();
    selectAttribute(kCalibrationKeyAttribute, key, measureAfter);
    return true;
}

bool VuD3DeviceController::setCalibrationKeyAndMeasure(const std::string& key)
{
    return setCalibrationKey(key, true);
}

void VuD3DeviceController::setLed(const std::string& config, const std::string& offTime, const std::string& onTime,
                                  const std::string& repetition)
{
    if (!deviceUsable())
        return;
    Command command(kCVDeviceVuDisplay3CommandSetLed);
    command.setArgumentForKey(config, "LEDConfig");
    command.setArgumentForKey(offTime, "LEDOffTime");
    command.setArgumentForKey(onTime, "LEDOnTime");
    command.setArgumentForKey(repetition, "LEDRepetition");
    sendCommand(command);
}

void VuD3DeviceController::flashLed()
{
    // One flash: LED off time "0", on time "0.08", one repetition.
    setLed(kLedConfigurationFlash, "0", "0.08", "1");
}

bool VuD3DeviceController::handleResponse(const CommandResponse& response)
{
    const std::string name = response.command().name();
    if (name == kCVDeviceVuDisplay3CommandSetLed) {
        // A failed flash drops the measurement that waited for it.
        const bool measureNow = measureWhenLedSet && response.errorCode() == kCVResponseSuccess;
        // The flag is cleared on every SetLed answer, so a SetLed sent through setLed alone never
        // triggers a measurement.
        measureWhenLedSet = false;
        if (measureNow)
            DeviceController::measure();
        // A SetLed answer never reaches the base handler; the result tells whether a measurement
        // followed.
        return measureNow;
    }
    if (name == kCVDeviceVuDisplay3CommandGetCalibrations && response.errorCode() == kCVResponseSuccess) {
        passOnCalibrations(response);
        return true;
    }
    return ColorimeterController::handleResponse(response);
}

void VuD3DeviceController::passOnCalibrations(const CommandResponse& response)
{
    std::vector<std::string> keys;
    for (const auto& entry : response.data().arrayFromData()) {
        const auto type = entry.find("Type");
        const auto key = entry.find("InternalKey");
        // Entries lacking Type or InternalKey, or with a negative Type, are skipped; atoi gives 0
        // for a non-numeric Type, so such entries are kept.
        if (type != entry.end() && std::atoi(type->second.c_str()) >= 0 && key != entry.end())
            keys.push_back(key->second);
    }
    forEachListener([&](IDeviceControllerListener* listener) {
        // Only listeners of the calibration listener type hear the list; the others are passed
        // over.
        if (auto* calibrationListener = dynamic_cast<VuD3DeviceControllerListener*>(listener))
            calibrationListener->deviceControllerDidReceiveCalibrations(this, keys);
    });
}

void VuD3DeviceController::listenerAddedWhileConnected(IDeviceControllerListener* listener)
{
    // Other product types get no connection callbacks from the base.
    if (isDisplayColorimeter())
        ColorimeterController::listenerAddedWhileConnected(listener);
}

void VuD3DeviceController::deviceConnected()
{
    if (isDisplayColorimeter())
        ColorimeterController::deviceConnected();
}

void VuD3DeviceController::modeChanged(const std::string& mode)
{
    forEachListener([&](IDeviceControllerListener* listener) { listener->deviceControllerDidChangeMode(this, mode); });
}

bool VuD3DeviceController::isDisplayColorimeter() const
{
    const Device* d = device();
    return d && d->intAttributeForKey("ProductType") == 1;
}

} // namespace Client
} // namespace CalvoraDevice
