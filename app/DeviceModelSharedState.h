// The process-wide state behind every instrument model of one variant: the
// last error, and what the model's listener does with the controller's
// notifications. One subclass per variant listens to its controller.
#pragma once

#include "PatchMeasurementData.h"
#include "device/DeviceController.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

inline namespace HuemaroApp {

class DeviceModelSharedState : public QObject {
    Q_OBJECT
public:
    // Error codes of the model itself (the others come from the instrument).
    static constexpr int kErrorNoXYZ = -1001;        // the measurement had no "XYZ"
    static constexpr int kErrorNoInstrument = -1002; // nothing could be sent to measure
    static constexpr int kErrorClientLayer = -1003;  // the client layer raised an exception

    int error() const { return errorCode; }
    // Back to 0 without a signal.
    void resetError() { errorCode = 0; }
    void setError(int code);

    // The controller of this variant; null when there is none.
    CalvoraDevice::DeviceController* controller() const;
    // The controller's step is not 0.
    bool connected() const;
    // The controller's serial number, or "Serial Number Invalid" translated.
    QString serialNumberText() const;

    // Runs a measuring action on the controller. No controller, an action
    // that could send nothing, or an exception of the client layer become an
    // error (logged, signalled) instead of a silent wait.
    void measureWith(const char* caller, const std::function<bool(CalvoraDevice::DeviceController*)>& action);

signals:
    void sgMeasurementReceived(const PatchMeasurementData& measurement);
    void sgConnectedChanged();
    void sgSerialNumber();
    void sgErrorChanged();

protected:
    // className names the variant in log lines and translations.
    DeviceModelSharedState(const char* className, std::string controllerKey, bool announcesSerialNumber);

    // Registers the listener with the controller (made on first request).
    void listenTo(CalvoraDevice::IDeviceControllerListener* listener);

    // The listener's notifications, the same in both variants.
    void stepChanged(CalvoraDevice::DeviceController* controller, int step);
    void measurementReceived(const std::vector<CalvoraDevice::Measurement>& measurements);
    void errorReceived(int code);

private:
    const char* const className;
    const std::string controllerKey;
    const bool announcesSerialNumber;
    int errorCode = 0;
    // What the log last said of the instrument's presence.
    bool loggedConnected = false;
};

// The shared state as the listener type of its controller; it registers
// itself with the controller when made.
template <typename Listener>
class DeviceModelListener : public DeviceModelSharedState, public Listener {
public:
    void deviceControllerDidChangeStep(CalvoraDevice::DeviceController* controller, int step) override
    {
        stepChanged(controller, step);
    }
    void deviceControllerDidReceiveMeasurement(CalvoraDevice::DeviceController*,
                                               const std::vector<CalvoraDevice::Measurement>& measurements) override
    {
        measurementReceived(measurements);
    }
    void deviceControllerDidReceiveError(CalvoraDevice::DeviceController*, int code) override { errorReceived(code); }

protected:
    DeviceModelListener(const char* className, std::string controllerKey, bool announcesSerialNumber)
        : DeviceModelSharedState(className, std::move(controllerKey), announcesSerialNumber)
    {
        listenTo(this);
    }
};

} // namespace HuemaroApp
