#include "device/ChartClientKeys.h"

#include "device/FrameworkText.h"

#include <cvdevice/CVKeys.h>
#include <cvdevice/CVValues.h>

namespace CalvoraDevice {
inline namespace Client {

// The framework's constants are ready before any initialiser of the program runs.
const std::string kCVDeviceIdentifierVuKadra = textOf(::kCVDeviceIdentifierVuKadra);
const std::string kCVDeviceIdentifierVuiO = textOf(::kCVDeviceIdentifierVuiO);
const std::string kCVDeviceCommandSetAttributes = textOf(::kCVDeviceCommandSetAttributes);
const std::string kCVDeviceVuiOCommandSetDevicePosition = textOf(::kCVDeviceVuiOCommandSetDevicePosition);
const std::string kCVDeviceAttributeLowResolutionScan = textOf(::kCVDeviceAttributeLowResolutionScan);
const std::string kCVDeviceVuiOCmdArgChartTopLeftX = textOf(::kCVDeviceVuiOCmdArgChartTopLeftX);
const std::string kCVDeviceVuiOCmdArgChartTopLeftY = textOf(::kCVDeviceVuiOCmdArgChartTopLeftY);
const std::string kCVDeviceVuiOCmdArgChartBotLeftX = textOf(::kCVDeviceVuiOCmdArgChartBotLeftX);
const std::string kCVDeviceVuiOCmdArgChartBotLeftY = textOf(::kCVDeviceVuiOCmdArgChartBotLeftY);
const std::string kCVDeviceVuiOCmdArgChartBotRightX = textOf(::kCVDeviceVuiOCmdArgChartBotRightX);
const std::string kCVDeviceVuiOCmdArgChartBotRightY = textOf(::kCVDeviceVuiOCmdArgChartBotRightY);
const std::string kCVDeviceVuiOCmdArgChartNumberOfRows = textOf(::kCVDeviceVuiOCmdArgChartNumberOfRows);
const std::string kCVDeviceVuiOCmdArgChartNumberOfColumns = textOf(::kCVDeviceVuiOCmdArgChartNumberOfColumns);
const std::string kCVDeviceVuiOCmdArgChartNumberOfColumnsInLastRow =
    textOf(::kCVDeviceVuiOCmdArgChartNumberOfColumnsInLastRow);
const std::string kCVDeviceVuiOCmdArgChartRowToScan = textOf(::kCVDeviceVuiOCmdArgChartRowToScan);
const std::string kCVDeviceVuiOCmdArgChartNumberOfMeasurementsPerSpot =
    textOf(::kCVDeviceVuiOCmdArgChartNumberOfMeasurementsPerSpot);
const std::string kCVDeviceVuiOAttributeEnableElectrostaticFoil =
    textOf(::kCVDeviceVuiOAttributeEnableElectrostaticFoil);
const std::string kCVDeviceVuiOAttributeEnableElectrostaticFoilButton =
    textOf(::kCVDeviceVuiOAttributeEnableElectrostaticFoilButton);
const std::string kCVDeviceVuKadraAttributeIsChartInDevice = textOf(::kCVDeviceVuKadraAttributeIsChartInDevice);
const std::string kCVDeviceVuKadraAttributeChartType = textOf(::kCVDeviceVuKadraAttributeChartType);
const std::string kCVDeviceVuKadraChartTypeBarcodeChartInfo = textOf(::kCVDeviceVuKadraChartTypeBarcodeChartInfo);
const std::string kCVDeviceVuKadraAttributeChartWidth = textOf(::kCVDeviceVuKadraAttributeChartWidth);
const std::string kCVDeviceVuKadraAttributeChartNumberOfRows = textOf(::kCVDeviceVuKadraAttributeChartNumberOfRows);
const std::string kCVDeviceVuKadraAttributeChartNumberOfColumns =
    textOf(::kCVDeviceVuKadraAttributeChartNumberOfColumns);
const std::string kCVDeviceVuKadraAttributeChartPatchWidth = textOf(::kCVDeviceVuKadraAttributeChartPatchWidth);
const std::string kCVDeviceVuKadraAttributeChartPatchHeight = textOf(::kCVDeviceVuKadraAttributeChartPatchHeight);
const std::string kCVDeviceVuKadraAttributeChartLargeBarWidth = textOf(::kCVDeviceVuKadraAttributeChartLargeBarWidth);
const std::string kCVDeviceVuKadraAttributeChartLargeBarHeight = textOf(::kCVDeviceVuKadraAttributeChartLargeBarHeight);
const std::string kCVDeviceVuKadraAttributeChartDistanceToLargeBar =
    textOf(::kCVDeviceVuKadraAttributeChartDistanceToLargeBar);
const std::string kCVDeviceVuKadraAttributeChartMarkerDistance = textOf(::kCVDeviceVuKadraAttributeChartMarkerDistance);
const std::string kCVDeviceVuKadraAttributeChartDistanceToFirstField =
    textOf(::kCVDeviceVuKadraAttributeChartDistanceToFirstField);
const std::string kCVDeviceVuKadraAttributeChartDistanceToFirstLineY =
    textOf(::kCVDeviceVuKadraAttributeChartDistanceToFirstLineY);

} // namespace Client
} // namespace CalvoraDevice
