#include "device/SpectrophotometerKeys.h"

#include <cvdevice/CVKeys.h>
#include <cvdevice/CVValues.h>

namespace CalvoraDevice {

namespace {

// The framework's constants are ready before any initialiser of the program runs.
std::string word(CVStringRef constant)
{
    const char* text = CVStringGetCString(constant);
    return text ? text : "";
}

} // namespace

const std::string kCVDeviceIdentifierVuPro = word(::kCVDeviceIdentifierVuPro);
const std::string kCVDeviceIdentifierHuemaro = word(::kCVDeviceIdentifierHuemaro);

const std::string kCVDeviceCommandClearCalibration = word(::kCVDeviceCommandClearCalibration);
const std::string kCVDeviceCommandArgSource = word(::kCVDeviceCommandArgSource);
const std::string kCVDeviceCommandArgHardware = word(::kCVDeviceCommandArgHardware);

const std::string kCVDeviceModeSpotReflectance = word(::kCVDeviceModeSpotReflectance);
const std::string kCVDeviceModeScanningReflectance = word(::kCVDeviceModeScanningReflectance);
const std::string kCVDeviceModeSpotEmission = word(::kCVDeviceModeSpotEmission);
const std::string kCVDeviceModeSpotAmbientLight = word(::kCVDeviceModeSpotAmbientLight);
const std::string kCVDeviceModeSpotReflectanceDual = word(::kCVDeviceModeSpotReflectanceDual);
const std::string kCVDeviceModeScanningReflectanceDual = word(::kCVDeviceModeScanningReflectanceDual);

const std::string kCVDeviceAttributeCalibratesOnButtonPress = word(::kCVDeviceAttributeCalibratesOnButtonPress);
const std::string kCVDeviceAttributeIlluminationMode = word(::kCVDeviceAttributeIlluminationMode);
const std::string kCVDeviceTrue = word(::kCVDeviceTrue);
const std::string kCVDeviceFalse = word(::kCVDeviceFalse);
const std::string kCVDeviceHardwareRevision = word(::kCVDeviceHardwareRevision);
const std::string kCVDeviceVuProAttributeOnMeasurementSuccessNoLedIndication =
    word(::kCVDeviceVuProAttributeOnMeasurementSuccessNoLedIndication);
const std::string kCVDeviceVuProAttributeScanningDirection = word(::kCVDeviceVuProAttributeScanningDirection);
const std::string kCVDeviceVuProAttributeRecognition = word(::kCVDeviceVuProAttributeRecognition);
const std::string kCVDeviceVuProRecognitionBasic = word(::kCVDeviceVuProRecognitionBasic);

const std::string kCVDeviceVuProFeatureHasUVCutFilter = word(::kCVDeviceVuProFeatureHasUVCutFilter);
const std::string kCVDeviceVuProFeatureHasZebraRulerSensor = word(::kCVDeviceVuProFeatureHasZebraRulerSensor);
const std::string kCVDeviceVuProFeatureHasIndicatorLed = word(::kCVDeviceVuProFeatureHasIndicatorLed);
const std::string kCVDeviceVuProFeatureHasAmbientLight = word(::kCVDeviceVuProFeatureHasAmbientLight);
const std::string kCVDeviceVuProFeatureHasLowResolution = word(::kCVDeviceVuProFeatureHasLowResolution);
const std::string kCVDeviceVuProFeatureHasUVLed = word(::kCVDeviceVuProFeatureHasUVLed);
const std::string kCVDeviceVuProFeatureHasWavelengthLed = word(::kCVDeviceVuProFeatureHasWavelengthLed);

} // namespace CalvoraDevice
