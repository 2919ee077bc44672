// The controller of the chart reader: waits for a chart in the instrument,
// learns its geometry after a pre-scan, and counts the rows of the partial
// answers to one "Measure" (one per row pair and illumination) to know when
// the chart is done. Failures are relayed through the instrument: a
// "SetAttribute" that resets the chart type carries the code back.
#pragma once

#include "device/DeviceController.h"
#include "device/IDeviceControllerListener.h"

namespace CalvoraDevice {
inline namespace Client {

class IKadraDeviceControllerListener : public IDeviceControllerListener {
public:
    // A pre-scan succeeded; the geometry is readable from the controller.
    virtual void deviceControllerDidPrescan(DeviceController* controller) = 0;
};

class VuKadraDeviceController : public DeviceController {
public:
    // Steps of the chart reader beside the shared ones.
    static constexpr int kStepMeasuringRows = 4;
    static constexpr int kStepCancelling = 5;
    static constexpr int kStepChartReady = 300;
    static constexpr int kStepWaitingForChart = 301;
    static constexpr int kStepChartInDevice = 302;
    static constexpr int kStepCancelled = 303;
    static constexpr int kStepChartMeasured = 304;

    VuKadraDeviceController();

    // "Measure" once the chart's rows are known; error -1 otherwise.
    void measure() override;
    // Commands a listener drives the reader with.
    void prescan();
    void setAttributes(const std::string& keys, const std::string& values);
    void cancelMeasure();

    bool isChartInDevice() const;

    void setReadGeometryOnPrescan(bool read) { readGeometryOnPrescan = read; }
    void setTwoPassesPerRow(bool twoPasses) { twoPassesPerRow = twoPasses; }
    void setNumberOfRows(int rows) { numberOfRows = rows; }
    void setNumberOfColumns(int columns) { numberOfColumns = columns; }
    int rows() const { return numberOfRows; }
    int columns() const { return numberOfColumns; }
    int lastMeasuredRow() const { return lastRow; }
    float chartWidthValue() const { return chartWidth; }
    float patchWidthValue() const { return patchWidth; }
    float patchHeightValue() const { return patchHeight; }

protected:
    bool answersMeasureRowByRow() const override { return true; }
    void calibrateResponse(const Command& command, int error) override;
    void measureResponse(const Command& command, const std::vector<Measurement>& measurements, int error) override;
    void otherResponse(const Command& command, int error) override;
    void cancelMeasureResponse(const Command& command) override;
    void prescanResponse(const Command& command, int error) override;
    void attributesChanged(const std::map<std::string, std::string>& changed) override;
    void performStep() override;
    int nextStep() override;

private:
    // Sends the chart-type reset that carries the code back (item of the error relay).
    void sendErrorResetCommand(int code);

    int lastRow = -1;
    bool secondPassPending = false;
    bool readGeometryOnPrescan = false;
    bool twoPassesPerRow = false;
    int numberOfRows = 0;
    int numberOfColumns = 0;
    float chartWidth = 0, largeBarWidth = 0, largeBarHeight = 0, distanceToLargeBar = 0, distanceToFirstLineY = 0,
          markerDistance = 0, patchWidth = 0, patchHeight = 0, distanceToFirstField = 0;
};

} // namespace Client
} // namespace CalvoraDevice
