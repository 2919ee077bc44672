// The framework's words as the client layer uses them: copies of the
// framework's key constants, made before main, plus the few words the
// framework does not export. They share their names with the framework's C
// constants: outside this namespace, name them as CalvoraDevice::k....
#pragma once

#include <string>

namespace CalvoraDevice {
inline namespace Client {

// Commands whose responses are routed by name, and the commands the
// colorimeter controllers send.
extern const std::string kCVDeviceCommandBeginCalibrate;
extern const std::string kCVDeviceCommandCalibrate;
extern const std::string kCVDeviceVuProCommandCalibrateBlack;
extern const std::string kCVDeviceCommandBeginMeasure;
extern const std::string kCVDeviceCommandMeasure;
extern const std::string kCVDeviceCommandCancelMeasure;
extern const std::string kCVDeviceCommandSetMode;
extern const std::string kCVDeviceVuKadraCommandPrescan;
extern const std::string kCVDeviceCommandSetAttribute;
extern const std::string kCVDeviceVuDisplay3CommandGetCalibrations;
extern const std::string kCVDeviceVuDisplay3CommandSetLed;

// Arguments of "SetAttribute".
extern const std::string kCVDeviceCommandArgKey;
extern const std::string kCVDeviceCommandArgValue;

// Attributes.
extern const std::string kCVDeviceLastLaunchErrorCode;
extern const std::string kCVDeviceAttributeActiveCalibration;

// Device identifiers the framework does not export.
extern const std::string kDeviceIdentifierVuD3;               // "vud3"
extern const std::string kDeviceIdentifierHuemaroDisplayLite; // "HuemaroDisplayLite"

// The LED configuration word of one flash.
extern const std::string kLedConfigurationFlash; // "FLASH"

} // namespace Client
} // namespace CalvoraDevice
