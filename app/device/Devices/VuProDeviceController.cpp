/*
 * Controller for the handheld spectrophotometer, built on the shared spectrophotometer controller
 * and constructed with the handheld identifier and the spot reflectance mode. Each query reads the
 * current device through device() and gives -1 or false when none is attached; the featureHas
 * queries all go through hasFeature and the device's feature map. Settings go out through
 * sendAttribute. The step cycle restarts in resetSteps and moves on either at once or when
 * otherResponse sees the clear-calibration answer.
 */
#include "device/Devices/VuProDeviceController.h"

#include "device/ClientKeys.h"
#include "device/SpectrophotometerKeys.h"

namespace CalvoraDevice {
inline namespace Client {

VuProDeviceController::VuProDeviceController()
    : SpectrophotometerController(kCVDeviceIdentifierVuPro, kCVDeviceModeSpotReflectance)
{
}

int VuProDeviceController::illuminationMode()
{
    const Device* d = device();
    if (!d)
        return -1;
    switch (d->intAttributeForKey(kCVDeviceAttributeIlluminationMode)) {
    case 0:
        return 2;
    case 1:
        return 0;
    default:
        return -1;
    }
}

bool VuProDeviceController::isHardwareRevisionEOrLater(const Device& d)
{
    const std::string revision = d.stringAttributeForKey(kCVDeviceHardwareRevision);
    // The empty check guards front(), which has no defined result on an empty string. Only the
    // first character counts, and only capitals pass: "F2" gives true, while "D9" and "e" give
    // false.
    return !revision.empty() && revision.front() >= 'E' && revision.front() <= 'Z';
}

bool VuProDeviceController::hasHardwareRevisionEOrLater()
{
    const Device* d = device();
    return d && isHardwareRevisionEOrLater(*d);
}

bool VuProDeviceController::hasFeature(const std::string& key)
{
    const Device* d = device();
    if (!d)
        return false;
    // The map is taken by value; a key that is present but mapped to false counts the same as an
    // absent one.
    const std::map<std::string, bool> features = d->features();
    const auto found = features.find(key);
    return found != features.end() && found->second;
}

void VuProDeviceController::setBasicRecognition()
{
    setRecognition(kCVDeviceVuProRecognitionBasic);
}

bool VuProDeviceController::featureHasUVCutFilter()
{
    return hasFeature(kCVDeviceVuProFeatureHasUVCutFilter);
}
bool VuProDeviceController::featureHasZebraRulerSensor()
{
    return hasFeature(kCVDeviceVuProFeatureHasZebraRulerSensor);
}
bool VuProDeviceController::featureHasIndicatorLed()
{
    return hasFeature(kCVDeviceVuProFeatureHasIndicatorLed);
}
bool VuProDeviceController::featureHasAmbientLight()
{
    return hasFeature(kCVDeviceVuProFeatureHasAmbientLight);
}
bool VuProDeviceController::featureHasLowResolution()
{
    return hasFeature(kCVDeviceVuProFeatureHasLowResolution);
}
bool VuProDeviceController::featureHasUVLed()
{
    return hasFeature(kCVDeviceVuProFeatureHasUVLed);
}
bool VuProDeviceController::featureHasWavelengthLed()
{
    return hasFeature(kCVDeviceVuProFeatureHasWavelengthLed);
}
bool VuProDeviceController::hasUVLed()
{
    return featureHasUVLed();
}

void VuProDeviceController::ensureCalibratesOnButtonPress()
{
    sendCalibratesOnButtonPress();
}

void VuProDeviceController::applyLegacyHardwareSetting()
{
    // A revision that is empty or does not start with E to Z counts as older here, so such a
    // device gets the setting too, unless it reports the low-resolution feature.
    if (device() && !hasHardwareRevisionEOrLater() && !featureHasLowResolution())
        sendAttribute("R71456K", kCVDeviceTrue);
}

void VuProDeviceController::setRecognition(const std::string& value)
{
    const Device* d = device();
    // Nothing is sent when the device already reports the requested value.
    if (deviceUsable() && d->stringAttributeForKey(kCVDeviceVuProAttributeRecognition) != value)
        sendAttribute(kCVDeviceVuProAttributeRecognition, value);
}

void VuProDeviceController::resetSteps(bool clearCalibration)
{
    setStep(kStepCycleBegins, false);
    // With a clear, the advance waits for otherResponse: a successful answer advances, and an
    // error goes to fail instead.
    if (clearCalibration)
        sendCommand(Command(kCVDeviceCommandClearCalibration));
    else
        advanceStep();
}

void VuProDeviceController::beginMeasureResponse(const Command& command)
{
    notifyBeginMeasure<VUProDeviceControllerListener>(command);
}

void VuProDeviceController::otherResponse(const Command& command, int error)
{
    // An error fails the cycle whatever the command was; of the successful answers, only the
    // clear-calibration one moves the step on.
    if (error != 0)
        fail(error);
    else if (command.name() == kCVDeviceCommandClearCalibration)
        advanceStep();
}

void VuProDeviceController::sendConnectionSettings()
{
    ensureCalibratesOnButtonPress();
    applyLegacyHardwareSetting();
}

bool VuProDeviceController::isSpotMode(const std::string& mode) const
{
    return mode == kCVDeviceModeSpotEmission || mode == kCVDeviceModeSpotReflectance
           || mode == kCVDeviceModeSpotAmbientLight || mode == kCVDeviceModeSpotReflectanceDual;
}

} // namespace Client
} // namespace CalvoraDevice
