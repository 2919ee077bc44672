#include "device/ChartClientKeys.h"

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

const std::string kCVDeviceIdentifierVuKadra = word(::kCVDeviceIdentifierVuKadra);
const std::string kCVDeviceIdentifierVuiO = word(::kCVDeviceIdentifierVuiO);
const std::string kCVDeviceCommandSetAttributes = word(::kCVDeviceCommandSetAttributes);
const std::string kCVDeviceVuiOCommandSetDevicePosition = word(::kCVDeviceVuiOCommandSetDevicePosition);
const std::string kCVDeviceAttributeLowResolutionScan = word(::kCVDeviceAttributeLowResolutionScan);
const std::string kCVDeviceVuiOCmdArgChartTopLeftX = word(::kCVDeviceVuiOCmdArgChartTopLeftX);
const std::string kCVDeviceVuiOCmdArgChartTopLeftY = word(::kCVDeviceVuiOCmdArgChartTopLeftY);
const std::string kCVDeviceVuiOCmdArgChartBotLeftX = word(::kCVDeviceVuiOCmdArgChartBotLeftX);
const std::string kCVDeviceVuiOCmdArgChartBotLeftY = word(::kCVDeviceVuiOCmdArgChartBotLeftY);
const std::string kCVDeviceVuiOCmdArgChartBotRightX = word(::kCVDeviceVuiOCmdArgChartBotRightX);
const std::string kCVDeviceVuiOCmdArgChartBotRightY = word(::kCVDeviceVuiOCmdArgChartBotRightY);
const std::string kCVDeviceVuiOCmdArgChartNumberOfRows = word(::kCVDeviceVuiOCmdArgChartNumberOfRows);
const std::string kCVDeviceVuiOCmdArgChartNumberOfColumns = word(::kCVDeviceVuiOCmdArgChartNumberOfColumns);
const std::string kCVDeviceVuiOCmdArgChartNumberOfColumnsInLastRow =
    word(::kCVDeviceVuiOCmdArgChartNumberOfColumnsInLastRow);
const std::string kCVDeviceVuiOCmdArgChartRowToScan = word(::kCVDeviceVuiOCmdArgChartRowToScan);
const std::string kCVDeviceVuiOCmdArgChartNumberOfMeasurementsPerSpot =
    word(::kCVDeviceVuiOCmdArgChartNumberOfMeasurementsPerSpot);
const std::string kCVDeviceVuiOAttributeEnableElectrostaticFoil = word(::kCVDeviceVuiOAttributeEnableElectrostaticFoil);
const std::string kCVDeviceVuiOAttributeEnableElectrostaticFoilButton =
    word(::kCVDeviceVuiOAttributeEnableElectrostaticFoilButton);
const std::string kCVDeviceVuKadraAttributeIsChartInDevice = word(::kCVDeviceVuKadraAttributeIsChartInDevice);
const std::string kCVDeviceVuKadraAttributeChartType = word(::kCVDeviceVuKadraAttributeChartType);
const std::string kCVDeviceVuKadraChartTypeBarcodeChartInfo = word(::kCVDeviceVuKadraChartTypeBarcodeChartInfo);
const std::string kCVDeviceVuKadraAttributeChartWidth = word(::kCVDeviceVuKadraAttributeChartWidth);
const std::string kCVDeviceVuKadraAttributeChartNumberOfRows = word(::kCVDeviceVuKadraAttributeChartNumberOfRows);
const std::string kCVDeviceVuKadraAttributeChartNumberOfColumns = word(::kCVDeviceVuKadraAttributeChartNumberOfColumns);
const std::string kCVDeviceVuKadraAttributeChartPatchWidth = word(::kCVDeviceVuKadraAttributeChartPatchWidth);
const std::string kCVDeviceVuKadraAttributeChartPatchHeight = word(::kCVDeviceVuKadraAttributeChartPatchHeight);
const std::string kCVDeviceVuKadraAttributeChartLargeBarWidth = word(::kCVDeviceVuKadraAttributeChartLargeBarWidth);
const std::string kCVDeviceVuKadraAttributeChartLargeBarHeight = word(::kCVDeviceVuKadraAttributeChartLargeBarHeight);
const std::string kCVDeviceVuKadraAttributeChartDistanceToLargeBar =
    word(::kCVDeviceVuKadraAttributeChartDistanceToLargeBar);
const std::string kCVDeviceVuKadraAttributeChartMarkerDistance = word(::kCVDeviceVuKadraAttributeChartMarkerDistance);
const std::string kCVDeviceVuKadraAttributeChartDistanceToFirstField =
    word(::kCVDeviceVuKadraAttributeChartDistanceToFirstField);
const std::string kCVDeviceVuKadraAttributeChartDistanceToFirstLineY =
    word(::kCVDeviceVuKadraAttributeChartDistanceToFirstLineY);

} // namespace CalvoraDevice
