/*
 * Drives the scanning table through a fixed sequence of steps: after calibration it moves the head
 * to a preset position, switches the electrostatic foil on, records the chart's three corners from
 * single position measurements, then scans the chart with one "Measure" per row. nextStep gives
 * the order of the steps, performStep sends what a step needs, and the response handlers advance
 * the step when the awaited answer arrives. The corner coordinates and the chart geometry from
 * setChart are kept in members and sent with every row's "Measure", while rowToScan counts the
 * rows answered so far. A cancelled scan, a finished scan and the error step all lead back to the
 * ready step.
 */
#include "device/Devices/VUIODeviceController.h"

#include "device/ChartClientKeys.h"
#include "device/ClientKeys.h"
#include "device/DeviceException.h"
#include "device/SpectrophotometerKeys.h"

#include <cstdlib>

namespace CalvoraDevice {
inline namespace Client {

namespace {

// A position attribute of the first colour of the first measurement.
float positionOf(const std::vector<Measurement>& measurements, const char* key)
{
    // Callers reach this only with a non-empty list, because measureResponse returns early on an
    // empty one; a measurement with no colour gives 0.
    const Measurement& first = measurements.front();
    if (first.availableColorspaceRepresentations().empty())
        return 0.0f;
    // atof gives 0 for text that is not a number, so a missing or unparsable "x" or "y" becomes
    // coordinate 0.
    return static_cast<float>(std::atof(first.representationAtIndex(0).attributeForKey(key).c_str()));
}

} // namespace

VUIODeviceController::VUIODeviceController()
    : DeviceController(kCVDeviceIdentifierVuiO)
{
}

// Only stores the geometry; it goes out with each later "Measure", so it has to be set before the
// scan starts.
void VUIODeviceController::setChart(int rows, int columns, int columnsInLastRow, int measurementsPerSpot)
{
    numberOfRows = rows;
    numberOfColumns = columns;
    numberOfColumnsInLastRow = columnsInLastRow;
    numberOfMeasurementsPerSpot = measurementsPerSpot;
}

void VUIODeviceController::measure()
{
    // With 3 rows, rowToScan 0, 1 and 2 are sent and 3 stops here; performStep sets rowToScan to 0
    // when the scanning step begins.
    if (rowToScan >= numberOfRows || !deviceUsable())
        return;
    // Each row's request repeats the three corners and the whole chart geometry beside the row
    // number.
    Command command(kCVDeviceCommandMeasure);
    command.setFloatArgumentForKey(topLeftX, kCVDeviceVuiOCmdArgChartTopLeftX);
    command.setFloatArgumentForKey(topLeftY, kCVDeviceVuiOCmdArgChartTopLeftY);
    command.setFloatArgumentForKey(botLeftX, kCVDeviceVuiOCmdArgChartBotLeftX);
    command.setFloatArgumentForKey(botLeftY, kCVDeviceVuiOCmdArgChartBotLeftY);
    command.setFloatArgumentForKey(botRightX, kCVDeviceVuiOCmdArgChartBotRightX);
    command.setFloatArgumentForKey(botRightY, kCVDeviceVuiOCmdArgChartBotRightY);
    command.setIntArgumentForKey(numberOfRows, kCVDeviceVuiOCmdArgChartNumberOfRows);
    command.setIntArgumentForKey(numberOfColumns, kCVDeviceVuiOCmdArgChartNumberOfColumns);
    command.setIntArgumentForKey(numberOfColumnsInLastRow, kCVDeviceVuiOCmdArgChartNumberOfColumnsInLastRow);
    command.setIntArgumentForKey(rowToScan, kCVDeviceVuiOCmdArgChartRowToScan);
    command.setIntArgumentForKey(numberOfMeasurementsPerSpot, kCVDeviceVuiOCmdArgChartNumberOfMeasurementsPerSpot);
    sendCommand(command);
}

int VUIODeviceController::illuminationMode()
{
    const Device* d = device();
    if (!d)
        return -1;
    const std::string mode = d->stringAttributeForKey(kCVDeviceAttributeIlluminationMode);
    // The attribute text "0" maps to 2 and "1" maps to 0; any other text, or no device, gives -1.
    if (mode == "0")
        return 2;
    if (mode == "1")
        return 0;
    return -1;
}

void VUIODeviceController::moveToPresetPosition()
{
    if (!deviceUsable())
        return;
    Command command(kCVDeviceVuiOCommandSetDevicePosition);
    // Fixed coordinates, sent as text.
    command.setArgumentForKey("283.299988", "x");
    command.setArgumentForKey("137.199997", "y");
    sendCommand(command);
}

void VUIODeviceController::enableElectrostaticFoil(bool on)
{
    // Switching off is sent directly; switching on depends on the button attribute.
    if (!on) {
        setElectrostaticFoil("no");
        return;
    }
    const Device* d = device();
    if (!d)
        return;
    // When the button is not yet enabled, only the button is set here; otherResponse sets the foil
    // to "yes" once that SetAttribute succeeds.
    if (d->stringAttributeForKey(kCVDeviceVuiOAttributeEnableElectrostaticFoilButton) == "yes")
        setElectrostaticFoil("yes");
    else
        setElectrostaticFoilButton("yes");
}

// Each attribute change of this controller goes through here, and its answer arrives in
// otherResponse.
void VUIODeviceController::sendSetAttribute(const std::string& key, const std::string& value)
{
    if (!deviceUsable())
        return;
    Command command(kCVDeviceCommandSetAttribute);
    command.setArgumentForKey(key, kCVDeviceCommandArgKey);
    command.setArgumentForKey(value, kCVDeviceCommandArgValue);
    sendCommand(command);
}

void VUIODeviceController::setElectrostaticFoil(const std::string& value)
{
    sendSetAttribute(kCVDeviceVuiOAttributeEnableElectrostaticFoil, value);
}

void VUIODeviceController::setElectrostaticFoilButton(const std::string& value)
{
    sendSetAttribute(kCVDeviceVuiOAttributeEnableElectrostaticFoilButton, value);
}

void VUIODeviceController::setLowResolutionScan(bool low)
{
    sendSetAttribute(kCVDeviceAttributeLowResolutionScan, low ? "yes" : "no");
}

void VUIODeviceController::cancelScan()
{
    // The step changes even when no command can be sent; the scan becomes cancelled only when the
    // CancelMeasure answer reaches cancelMeasureResponse.
    setStep(kStepCancelling, true);
    if (deviceUsable())
        sendCommand(Command(kCVDeviceCommandCancelMeasure));
}

void VUIODeviceController::beginCalibrateResponse(const Command&)
{
    forEachListener([&](IDeviceControllerListener* listener) { listener->deviceControllerDidBeginCalibration(this); });
}

void VUIODeviceController::calibrateResponse(const Command&, int error)
{
    // A failed calibration is reported but, unlike a failed measurement, leaves the step
    // unchanged.
    if (error != 0) {
        notifyError(error);
        return;
    }
    forEachListener(
        [&](IDeviceControllerListener* listener) { listener->deviceControllerDidCalibrate(this, true, 0); });
}

void VUIODeviceController::measureResponse(const Command&, const std::vector<Measurement>& measurements, int error)
{
    // An empty answer is treated like a failed one: the error is reported and the step becomes the
    // error step.
    if (error != 0 || measurements.empty()) {
        notifyError(error);
        setStep(kStepError, true);
        return;
    }
    // The same answer stands for a scanned row or a corner position, depending on the current
    // step.
    switch (step()) {
    case kStepScanningRows:
        // Counting the row before notifying lets listeners read the next row to scan through
        // nextRow.
        ++rowToScan;
        forEachListener([&](IDeviceControllerListener* listener) {
            listener->deviceControllerDidReceiveMeasurement(this, measurements);
        });
        // A cancel requested through requestCancel takes effect only here, between rows; with 3
        // rows, the answer that brings rowToScan to 3 advances to the scanned step, and earlier
        // answers request the next row.
        if (cancelRequested)
            cancelScan();
        else if (rowToScan == numberOfRows)
            advanceStep();
        else
            measure();
        return;
    // Each corner step stores its position and advances, which leads to the next corner and, after
    // the bottom right, to the corners-taken step.
    case kStepTopLeft:
        takeCorner(measurements, topLeftX, topLeftY);
        return;
    case kStepBottomLeft:
        takeCorner(measurements, botLeftX, botLeftY);
        return;
    case kStepBottomRight:
        takeCorner(measurements, botRightX, botRightY);
        return;
    default:
        return; // not awaited in this step
    }
}

void VUIODeviceController::takeCorner(const std::vector<Measurement>& measurements, float& x, float& y)
{
    // Both coordinates come from the first colour of the first measurement.
    x = positionOf(measurements, "x");
    y = positionOf(measurements, "y");
    advanceStep();
}

void VUIODeviceController::setModeResponse(const Command&, int)
{
    // The error code is ignored; listeners hear the mode the device reports now.
    const Device* d = device();
    if (!d)
        return;
    const std::string mode = d->mode();
    forEachListener([&](IDeviceControllerListener* listener) { listener->deviceControllerDidChangeMode(this, mode); });
}

void VUIODeviceController::otherResponse(const Command& command, int error)
{
    if (error != 0) {
        notifyError(error);
        setStep(kStepError, true);
        return;
    }
    // Only SetAttribute answers drive steps; other successful commands change nothing here.
    if (command.name() != kCVDeviceCommandSetAttribute)
        return;
    const std::string key = command.argumentForKey(kCVDeviceCommandArgKey);
    // Second half of enableElectrostaticFoil: once the button is on, the foil itself is switched
    // on.
    if (key == kCVDeviceVuiOAttributeEnableElectrostaticFoilButton
        && command.argumentForKey(kCVDeviceCommandArgValue) == "yes")
        setElectrostaticFoil("yes");
    // A successful low-resolution scan setting advances the step, which leads from the
    // corners-taken step to row scanning.
    if (key == kCVDeviceAttributeLowResolutionScan)
        advanceStep();
}

void VUIODeviceController::cancelMeasureResponse(const Command&)
{
    // The step is set with false and performStep is called here, so the foil goes off for the
    // cancelled step before listeners hear of the change.
    cancelRequested = false;
    setStep(kStepCancelled, false);
    performStep();
    notifyStepChanged();
}

void VUIODeviceController::attributesChanged(const std::map<std::string, std::string>& changed)
{
    forEachListener(
        [&](IDeviceControllerListener* listener) { listener->deviceControllerDidChangeAttributes(this, changed); });
}

void VUIODeviceController::performStep()
{
    switch (step()) {
    case kStepPresetPosition:
        moveToPresetPosition();
        return;
    case kStepTopLeft:
        enableElectrostaticFoil(true);
        return;
    case kStepScanningRows:
        // Resetting here starts each scan at row 0 and drops a cancel left over from earlier.
        rowToScan = 0;
        cancelRequested = false;
        return;
    case kStepCancelled:
    // A scan ending either way switches the foil off.
    case kStepScanned:
        setElectrostaticFoil("no");
        return;
    default:
        return;
    }
}

bool VUIODeviceController::isCalibrated() const
{
    const Device* d = device();
    // Only calibration status 1 counts as calibrated; no device counts as not calibrated.
    return d && d->calibrationStatus() == 1;
}

int VUIODeviceController::stepAfterCalibration() const
{
    const Device* d = device();
    // In spot reflectance mode the scan-mode step is skipped and the preset position comes next.
    return d && d->mode() == kCVDeviceModeSpotReflectance ? kStepPresetPosition : kStepScanMode;
}

int VUIODeviceController::nextStep()
{
    // Without a device every step leads to the no-device step.
    if (!device())
        return kStepNoDevice;
    switch (step()) {
    case kStepReady:
        return isCalibrated() ? stepAfterCalibration() : kStepCalibrate;
    case kStepCalibrate:
        // A calibration that did not leave the device calibrated returns to the ready step.
        return isCalibrated() ? stepAfterCalibration() : kStepReady;
    case kStepScanMode:
        return kStepPresetPosition;
    case kStepPresetPosition:
        return kStepTopLeft;
    case kStepTopLeft:
        return kStepBottomLeft;
    case kStepBottomLeft:
        return kStepBottomRight;
    case kStepBottomRight:
        return kStepCornersTaken;
    case kStepCornersTaken:
        return kStepScanningRows;
    case kStepScanningRows:
        return kStepScanned;
    case kStepCancelling:
        return kStepCancelled;
    case kStepCancelled:
    case kStepScanned:
    case kStepError:
        return kStepReady;
    default:
        // Steps this controller does not know throw instead of yielding a step.
        CV_DEVICE_THROW("nextStep undefined");
    }
}

} // namespace Client
} // namespace CalvoraDevice
