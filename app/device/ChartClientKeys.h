// The framework's words that the chart instrument controllers use, as
// copies of the framework's key constants made before main (see ClientKeys.h);
// the mode and illumination words they share with the spectrophotometers are
// in SpectrophotometerKeys.h.
#pragma once

#include <string>

namespace CalvoraDevice {
inline namespace Client {

extern const std::string kCVDeviceIdentifierVuKadra;
extern const std::string kCVDeviceIdentifierVuiO;
extern const std::string kCVDeviceCommandSetAttributes;
extern const std::string kCVDeviceVuiOCommandSetDevicePosition;
extern const std::string kCVDeviceAttributeLowResolutionScan;

// Arguments of the scanning table's "Measure".
extern const std::string kCVDeviceVuiOCmdArgChartTopLeftX;
extern const std::string kCVDeviceVuiOCmdArgChartTopLeftY;
extern const std::string kCVDeviceVuiOCmdArgChartBotLeftX;
extern const std::string kCVDeviceVuiOCmdArgChartBotLeftY;
extern const std::string kCVDeviceVuiOCmdArgChartBotRightX;
extern const std::string kCVDeviceVuiOCmdArgChartBotRightY;
extern const std::string kCVDeviceVuiOCmdArgChartNumberOfRows;
extern const std::string kCVDeviceVuiOCmdArgChartNumberOfColumns;
extern const std::string kCVDeviceVuiOCmdArgChartNumberOfColumnsInLastRow;
extern const std::string kCVDeviceVuiOCmdArgChartRowToScan;
extern const std::string kCVDeviceVuiOCmdArgChartNumberOfMeasurementsPerSpot;

// Attributes of the scanning table.
extern const std::string kCVDeviceVuiOAttributeEnableElectrostaticFoil;
extern const std::string kCVDeviceVuiOAttributeEnableElectrostaticFoilButton;

// Attributes and values of the chart reader.
extern const std::string kCVDeviceVuKadraAttributeIsChartInDevice;
extern const std::string kCVDeviceVuKadraAttributeChartType;
extern const std::string kCVDeviceVuKadraChartTypeBarcodeChartInfo;
extern const std::string kCVDeviceVuKadraAttributeChartWidth;
extern const std::string kCVDeviceVuKadraAttributeChartNumberOfRows;
extern const std::string kCVDeviceVuKadraAttributeChartNumberOfColumns;
extern const std::string kCVDeviceVuKadraAttributeChartPatchWidth;
extern const std::string kCVDeviceVuKadraAttributeChartPatchHeight;
extern const std::string kCVDeviceVuKadraAttributeChartLargeBarWidth;
extern const std::string kCVDeviceVuKadraAttributeChartLargeBarHeight;
extern const std::string kCVDeviceVuKadraAttributeChartDistanceToLargeBar;
extern const std::string kCVDeviceVuKadraAttributeChartMarkerDistance;
extern const std::string kCVDeviceVuKadraAttributeChartDistanceToFirstField;
extern const std::string kCVDeviceVuKadraAttributeChartDistanceToFirstLineY;

} // namespace Client
} // namespace CalvoraDevice
