#include "device/ClientKeys.h"

#include "device/FrameworkText.h"

#include <cvdevice/CVKeys.h>

namespace CalvoraDevice {
inline namespace Client {

// The framework's constants are ready before any initialiser of the program runs.
const std::string kCVDeviceCommandBeginCalibrate = textOf(::kCVDeviceCommandBeginCalibrate);
const std::string kCVDeviceCommandCalibrate = textOf(::kCVDeviceCommandCalibrate);
const std::string kCVDeviceVuProCommandCalibrateBlack = textOf(::kCVDeviceVuProCommandCalibrateBlack);
const std::string kCVDeviceCommandBeginMeasure = textOf(::kCVDeviceCommandBeginMeasure);
const std::string kCVDeviceCommandMeasure = textOf(::kCVDeviceCommandMeasure);
const std::string kCVDeviceCommandCancelMeasure = textOf(::kCVDeviceCommandCancelMeasure);
const std::string kCVDeviceCommandSetMode = textOf(::kCVDeviceCommandSetMode);
const std::string kCVDeviceVuKadraCommandPrescan = textOf(::kCVDeviceVuKadraCommandPrescan);
const std::string kCVDeviceCommandSetAttribute = textOf(::kCVDeviceCommandSetAttribute);
const std::string kCVDeviceVuDisplay3CommandGetCalibrations = textOf(::kCVDeviceVuDisplay3CommandGetCalibrations);
const std::string kCVDeviceVuDisplay3CommandSetLed = textOf(::kCVDeviceVuDisplay3CommandSetLed);

const std::string kCVDeviceCommandArgKey = textOf(::kCVDeviceCommandArgKey);
const std::string kCVDeviceCommandArgValue = textOf(::kCVDeviceCommandArgValue);

const std::string kCVDeviceLastLaunchErrorCode = textOf(::kCVDeviceLastLaunchErrorCode);
const std::string kCVDeviceAttributeActiveCalibration = textOf(::kCVDeviceAttributeActiveCalibration);

const std::string kDeviceIdentifierVuD3 = "vud3";
const std::string kDeviceIdentifierHuemaroDisplayLite = "HuemaroDisplayLite";

const std::string kLedConfigurationFlash = "FLASH";

} // namespace Client
} // namespace CalvoraDevice
