// The controller of the scanning table: moves the head to a preset position,
// takes the chart's corners from three position measurements, then scans the
// chart one "Measure" per row (naming the row) and switches the table's
// electrostatic foil on before and off after the scan.
#pragma once

#include "device/DeviceController.h"

namespace CalvoraDevice {
inline namespace Client {

class VUIODeviceController : public DeviceController {
public:
    // Steps of the scanning table beside the shared ones.
    static constexpr int kStepCalibrate = 2;
    static constexpr int kStepScanningRows = 4;
    static constexpr int kStepCancelling = 5;
    static constexpr int kStepScanMode = 100;
    static constexpr int kStepTopLeft = 101;
    static constexpr int kStepBottomLeft = 102;
    static constexpr int kStepBottomRight = 103;
    static constexpr int kStepPresetPosition = 104;
    static constexpr int kStepCornersTaken = 105;
    static constexpr int kStepCancelled = 106;
    static constexpr int kStepScanned = 107;

    VUIODeviceController();

    // "Measure" for rowToScan while rows are left; nothing otherwise.
    void measure() override;
    int illuminationMode() override;

    void moveToPresetPosition();
    void enableElectrostaticFoil(bool on);
    void setElectrostaticFoil(const std::string& value);
    void setElectrostaticFoilButton(const std::string& value);
    // Stops the scan: step 5 and "CancelMeasure"; the scan has ended (step 106,
    // foil off) once the cancel is answered and no row is being scanned.
    void cancelScan();
    // "SetAttribute" of the low-resolution scan; its success leads from 105 to scanning.
    void setLowResolutionScan(bool low);

    void setChart(int rows, int columns, int columnsInLastRow, int measurementsPerSpot);
    void requestCancel() { cancelRequested = true; }
    int nextRow() const { return rowToScan; }
    float cornerTopLeftX() const { return topLeftX; }
    float cornerTopLeftY() const { return topLeftY; }
    float cornerBotLeftX() const { return botLeftX; }
    float cornerBotLeftY() const { return botLeftY; }
    float cornerBotRightX() const { return botRightX; }
    float cornerBotRightY() const { return botRightY; }

protected:
    bool answersMeasureRowByRow() const override { return true; }
    void beginCalibrateResponse(const Command& command) override;
    void calibrateResponse(const Command& command, int error) override;
    void measureResponse(const Command& command, const std::vector<Measurement>& measurements, int error) override;
    void setModeResponse(const Command& command, int error) override;
    void otherResponse(const Command& command, int error) override;
    void cancelMeasureResponse(const Command& command) override;
    void attributesChanged(const std::map<std::string, std::string>& changed) override;
    void performStep() override;
    int nextStep() override;

private:
    bool isCalibrated() const;
    int stepAfterCalibration() const;
    // The corner where the visor was measured; on to the next step.
    void takeCorner(const std::vector<Measurement>& measurements, float& x, float& y);
    // "SetAttribute" of the key to the value, when the table can take commands.
    void sendSetAttribute(const std::string& key, const std::string& value);
    // Step 106 (the foil goes off), then the listeners hear it.
    void finishCancel();

    bool cancelRequested = false;
    bool measureInFlight = false; // a "Measure" awaits its answer
    float topLeftX = 0, topLeftY = 0, botLeftX = 0, botLeftY = 0, botRightX = 0, botRightY = 0;
    int numberOfRows = 0;
    int numberOfColumns = 0;
    int numberOfColumnsInLastRow = 0;
    int rowToScan = -1;
    int numberOfMeasurementsPerSpot = 0;
};

} // namespace Client
} // namespace CalvoraDevice
