/*
 * Drives the chart reader through waiting for a chart, preparation and measuring all rows, with
 * nextStep giving the order. Answers to one Measure arrive row by row; measureResponse passes each
 * to listeners and advances once the last row is seen, or with two passes, once it is seen the
 * second time. Failures of measuring, pre-scan and other commands go back to the instrument in a
 * SetAttribute that carries the error code, and otherResponse turns the carried code into an error
 * report and the error step. A successful pre-scan can load the chart geometry into members for
 * listeners to read.
 */
#include "device/Devices/VuKadraDeviceController.h"

#include "device/ChartClientKeys.h"
#include "device/ClientKeys.h"
#include "device/DeviceException.h"

#include <cstdlib>
#include <utility>

namespace CalvoraDevice {
inline namespace Client {

namespace {

const std::string kErrorCodeArgument = "ErrorCode";

// The "Row" of the first colour of a measurement; -1 when it has none.
int rowOf(const Measurement& measurement)
{
    if (measurement.availableColorspaceRepresentations().empty())
        return -1;
    return std::atoi(measurement.representationAtIndex(0).attributeForKey("Row").c_str());
}

} // namespace

VuKadraDeviceController::VuKadraDeviceController()
    : DeviceController(kCVDeviceIdentifierVuKadra)
{
}

void VuKadraDeviceController::measure()
{
    // Without a known row count, from setNumberOfRows or a pre-scan, no Measure goes out and error
    // -1 is reported.
    if (numberOfRows > 0) {
        DeviceController::measure();
        return;
    }
    notifyError(-1);
    setStep(kStepError, true);
}

void VuKadraDeviceController::prescan()
{
    if (deviceUsable())
        sendCommand(Command(kCVDeviceVuKadraCommandPrescan));
}

void VuKadraDeviceController::setAttributes(const std::string& keys, const std::string& values)
{
    if (!deviceUsable())
        return;
    Command command(kCVDeviceCommandSetAttributes);
    command.setArgumentForKey(keys, "keys");
    command.setArgumentForKey(values, "values");
    sendCommand(command);
}

void VuKadraDeviceController::cancelMeasure()
{
    if (deviceUsable())
        sendCommand(Command(kCVDeviceCommandCancelMeasure));
}

bool VuKadraDeviceController::isChartInDevice() const
{
    const Device* d = device();
    return d && d->stringAttributeForKey(kCVDeviceVuKadraAttributeIsChartInDevice) == "YES";
}

// Calibration answers are ignored.
void VuKadraDeviceController::calibrateResponse(const Command&, int)
{
}

void VuKadraDeviceController::measureResponse(const Command&, const std::vector<Measurement>& measurements, int error)
{
    if (error != 0 || measurements.empty()) {
        sendErrorResetCommand(error);
        return;
    }
    forEachListener([&](IDeviceControllerListener* listener) {
        listener->deviceControllerDidReceiveMeasurement(this, measurements);
    });
    // The last measurement of the answer decides the row; with 10 rows, Row "9" gives 9 + 1 = 10
    // and the chart is complete.
    const int row = rowOf(measurements.back());
    lastRow = row;
    if (row + 1 != numberOfRows)
        return;
    // With two passes per row, the first arrival at the last row only marks the second pass as
    // pending, and the second arrival advances.
    if (!twoPassesPerRow) {
        advanceStep();
    } else if (!secondPassPending) {
        secondPassPending = true;
    } else {
        secondPassPending = false;
        advanceStep();
    }
}

void VuKadraDeviceController::sendErrorResetCommand(int code)
{
    // Clearing the pending pass first makes the next measurement count passes afresh, even when no
    // command can be sent.
    secondPassPending = false;
    if (!deviceUsable())
        return;
    Command command(kCVDeviceCommandSetAttribute);
    command.setArgumentForKey(kCVDeviceVuKadraAttributeChartType, kCVDeviceCommandArgKey);
    command.setArgumentForKey(kCVDeviceVuKadraChartTypeBarcodeChartInfo, kCVDeviceCommandArgValue);
    command.setFloatArgumentForKey(static_cast<float>(code), kErrorCodeArgument);
    sendCommand(command);
}

void VuKadraDeviceController::otherResponse(const Command& command, int error)
{
    // A nonzero carried code marks the answer to the reset sent by sendErrorResetCommand; it takes
    // precedence over the answer's own error.
    const float carried = command.floatAttributeForKey(kErrorCodeArgument);
    if (carried != 0.0f) {
        notifyError(static_cast<int>(carried));
        setStep(kStepError, true);
    } else if (error != 0) {
        // Any other failing command is relayed the same way.
        sendErrorResetCommand(error);
    } else if (command.name() == kCVDeviceCommandSetAttributes) {
        // A successful SetAttributes advances the step.
        advanceStep();
    }
}

void VuKadraDeviceController::cancelMeasureResponse(const Command&)
{
    // The cancelled step is set directly, whatever the current step is.
    setStep(kStepCancelled, true);
}

void VuKadraDeviceController::prescanResponse(const Command&, int error)
{
    if (error != 0) {
        sendErrorResetCommand(error);
        return;
    }
    const Device* d = device();
    if (!d)
        return;
    // Geometry is read only when enabled, but listeners hear of the pre-scan either way.
    if (readGeometryOnPrescan) {
        numberOfRows = d->intAttributeForKey(kCVDeviceVuKadraAttributeChartNumberOfRows);
        numberOfColumns = d->intAttributeForKey(kCVDeviceVuKadraAttributeChartNumberOfColumns);
        // Each pair binds a reference to a member, so the loop below writes the device's values
        // straight into those members.
        const std::pair<const std::string&, float&> measures[] = {
            {kCVDeviceVuKadraAttributeChartWidth, chartWidth},
            {kCVDeviceVuKadraAttributeChartLargeBarWidth, largeBarWidth},
            {kCVDeviceVuKadraAttributeChartLargeBarHeight, largeBarHeight},
            {kCVDeviceVuKadraAttributeChartDistanceToLargeBar, distanceToLargeBar},
            {kCVDeviceVuKadraAttributeChartDistanceToFirstLineY, distanceToFirstLineY},
            {kCVDeviceVuKadraAttributeChartMarkerDistance, markerDistance},
            {kCVDeviceVuKadraAttributeChartPatchWidth, patchWidth},
            {kCVDeviceVuKadraAttributeChartPatchHeight, patchHeight},
            {kCVDeviceVuKadraAttributeChartDistanceToFirstField, distanceToFirstField}};
        for (const auto& [key, measure] : measures)
            measure = d->floatAttributeForKey(key);
    }
    forEachListener([&](IDeviceControllerListener* listener) {
        if (auto* kadraListener = dynamic_cast<IKadraDeviceControllerListener*>(listener))
            kadraListener->deviceControllerDidPrescan(this);
    });
}

void VuKadraDeviceController::attributesChanged(const std::map<std::string, std::string>& changed)
{
    // Attribute changes matter only while waiting for a chart; a chart reported as "YES" then
    // moves on to the chart-in-device step.
    if (step() != kStepWaitingForChart)
        return;
    const auto chart = changed.find(kCVDeviceVuKadraAttributeIsChartInDevice);
    if (chart != changed.end() && chart->second == "YES")
        advanceStep();
}

void VuKadraDeviceController::performStep()
{
    // Each measuring pass starts its row record at 0.
    if (step() == kStepMeasuringRows)
        lastRow = 0;
}

int VuKadraDeviceController::nextStep()
{
    switch (step()) {
    case kStepReady:
        // A chart already inside the reader skips the waiting step.
        return isChartInDevice() ? kStepChartInDevice : kStepWaitingForChart;
    case kStepWaitingForChart:
        return kStepChartInDevice;
    case kStepChartInDevice:
        return kStepChartReady;
    case kStepChartReady:
        return kStepMeasuringRows;
    case kStepMeasuringRows:
        return kStepChartMeasured;
    case kStepCancelling:
        return kStepCancelled;
    case kStepCancelled:
    case kStepChartMeasured:
    case kStepError:
        return kStepReady;
    default:
        // Unknown steps throw instead of yielding a step.
        CV_DEVICE_THROW("nextStep undefined");
    }
}

} // namespace Client
} // namespace CalvoraDevice
