// The framework's words the spectrophotometer controllers use: copies of the
// framework's key constants, made before main, as in ClientKeys.h.
#pragma once

#include <string>

namespace CalvoraDevice {
inline namespace Client {

// Device identifiers (the plug-ins' device names).
extern const std::string kCVDeviceIdentifierVuPro;   // "Vu Pro"
extern const std::string kCVDeviceIdentifierHuemaro; // "Huemaro"

extern const std::string kCVDeviceCommandClearCalibration;
extern const std::string kCVDeviceCommandArgSource;
extern const std::string kCVDeviceCommandArgHardware;

// Modes.
extern const std::string kCVDeviceModeSpotReflectance;
extern const std::string kCVDeviceModeScanningReflectance;
extern const std::string kCVDeviceModeSpotEmission;
extern const std::string kCVDeviceModeSpotAmbientLight;
extern const std::string kCVDeviceModeSpotReflectanceDual;
extern const std::string kCVDeviceModeScanningReflectanceDual;

// Attributes and their values.
extern const std::string kCVDeviceAttributeCalibratesOnButtonPress;
extern const std::string kCVDeviceAttributeIlluminationMode;
extern const std::string kCVDeviceTrue;
extern const std::string kCVDeviceFalse;
extern const std::string kCVDeviceHardwareRevision;
extern const std::string kCVDeviceVuProAttributeOnMeasurementSuccessNoLedIndication;
extern const std::string kCVDeviceVuProAttributeScanningDirection;
extern const std::string kCVDeviceVuProAttributeRecognition;
extern const std::string kCVDeviceVuProRecognitionBasic;

// Entries of the attribute "Features".
extern const std::string kCVDeviceVuProFeatureHasUVCutFilter;
extern const std::string kCVDeviceVuProFeatureHasZebraRulerSensor;
extern const std::string kCVDeviceVuProFeatureHasIndicatorLed;
extern const std::string kCVDeviceVuProFeatureHasAmbientLight;
extern const std::string kCVDeviceVuProFeatureHasLowResolution;
extern const std::string kCVDeviceVuProFeatureHasUVLed;
extern const std::string kCVDeviceVuProFeatureHasWavelengthLed;

} // namespace Client
} // namespace CalvoraDevice
