/*
 * Defines the client's std::string copies of the framework's spectrophotometer constants. Each is
 * converted once by textOf while static objects are initialised, and the controllers compare and
 * send these copies rather than the framework strings.
 */
#include "device/SpectrophotometerKeys.h"

#include "device/FrameworkText.h"

#include <cvdevice/CVKeys.h>

namespace CalvoraDevice {
inline namespace Client {

// The framework's constants are ready before any initialiser of the program runs.
const std::string kCVDeviceIdentifierVuPro = textOf(::kCVDeviceIdentifierVuPro);
const std::string kCVDeviceIdentifierHuemaro = textOf(::kCVDeviceIdentifierHuemaro);

// Compared with a response's command name in otherResponse, where only this command advances the
// step.
const std::string kCVDeviceCommandClearCalibration = textOf(::kCVDeviceCommandClearCalibration);
const std::string kCVDeviceCommandArgSource = textOf(::kCVDeviceCommandArgSource);
const std::string kCVDeviceCommandArgHardware = textOf(::kCVDeviceCommandArgHardware);

// The four spot modes are the ones isSpotMode accepts; the two scanning modes are not spot, and
// the dual scanning one triggers the direction reset in the later controller.
const std::string kCVDeviceModeSpotReflectance = textOf(::kCVDeviceModeSpotReflectance);
const std::string kCVDeviceModeScanningReflectance = textOf(::kCVDeviceModeScanningReflectance);
const std::string kCVDeviceModeSpotEmission = textOf(::kCVDeviceModeSpotEmission);
const std::string kCVDeviceModeSpotAmbientLight = textOf(::kCVDeviceModeSpotAmbientLight);
const std::string kCVDeviceModeSpotReflectanceDual = textOf(::kCVDeviceModeSpotReflectanceDual);
const std::string kCVDeviceModeScanningReflectanceDual = textOf(::kCVDeviceModeScanningReflectanceDual);

const std::string kCVDeviceAttributeCalibratesOnButtonPress = textOf(::kCVDeviceAttributeCalibratesOnButtonPress);
const std::string kCVDeviceAttributeIlluminationMode = textOf(::kCVDeviceAttributeIlluminationMode);
// Used both as values to send and as texts to compare: the LED setting is sent only when the
// device's value equals the false text exactly.
const std::string kCVDeviceTrue = textOf(::kCVDeviceTrue);
const std::string kCVDeviceFalse = textOf(::kCVDeviceFalse);
// Only its first character is read, by the revision check.
const std::string kCVDeviceHardwareRevision = textOf(::kCVDeviceHardwareRevision);
const std::string kCVDeviceVuProAttributeOnMeasurementSuccessNoLedIndication =
    textOf(::kCVDeviceVuProAttributeOnMeasurementSuccessNoLedIndication);
const std::string kCVDeviceVuProAttributeScanningDirection = textOf(::kCVDeviceVuProAttributeScanningDirection);
// The recognition value is sent only when it differs from the device's.
const std::string kCVDeviceVuProAttributeRecognition = textOf(::kCVDeviceVuProAttributeRecognition);
const std::string kCVDeviceVuProRecognitionBasic = textOf(::kCVDeviceVuProRecognitionBasic);

// Keys of the device's feature map, looked up through hasFeature.
const std::string kCVDeviceVuProFeatureHasUVCutFilter = textOf(::kCVDeviceVuProFeatureHasUVCutFilter);
const std::string kCVDeviceVuProFeatureHasZebraRulerSensor = textOf(::kCVDeviceVuProFeatureHasZebraRulerSensor);
const std::string kCVDeviceVuProFeatureHasIndicatorLed = textOf(::kCVDeviceVuProFeatureHasIndicatorLed);
const std::string kCVDeviceVuProFeatureHasAmbientLight = textOf(::kCVDeviceVuProFeatureHasAmbientLight);
const std::string kCVDeviceVuProFeatureHasLowResolution = textOf(::kCVDeviceVuProFeatureHasLowResolution);
const std::string kCVDeviceVuProFeatureHasUVLed = textOf(::kCVDeviceVuProFeatureHasUVLed);
const std::string kCVDeviceVuProFeatureHasWavelengthLed = textOf(::kCVDeviceVuProFeatureHasWavelengthLed);

} // namespace Client
} // namespace CalvoraDevice
