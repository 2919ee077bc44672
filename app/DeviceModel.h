// The instrument model of the QML ("DeviceModel"): whether the display
// colorimeter is connected, its serial number, the last error, measuring the
// patch on the screen, and the last measurement. Every model of a variant
// shares one state and one controller.
#pragma once

#include "PatchMeasurementData.h"

#include <QObject>
#include <QString>

inline namespace HuemaroApp {

class DeviceModelSharedState;

class DeviceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(PatchMeasurementData measurement READ measurement WRITE setMeasurement NOTIFY sgMeasurementReceived)
    Q_PROPERTY(bool connected READ connected NOTIFY sgConnectedChanged)
    Q_PROPERTY(QString serialNumber READ serialNumber NOTIFY sgSerialNumber)
    Q_PROPERTY(int error READ error NOTIFY sgErrorChanged)
public:
    // The "HuemaroDisplayLite" variant.
    explicit DeviceModel(QObject* parent = nullptr);

    virtual PatchMeasurementData measurement() const;
    // Stores the measurement and emits sgMeasurementReceived.
    virtual void setMeasurement(const PatchMeasurementData& measurement);
    virtual bool connected() const;
    virtual QString serialNumber() const;
    virtual int error() const;
    // The error as a sentence for the user.
    Q_INVOKABLE QString errorText(int code) const;
    // Why a run cannot start while no instrument is connected.
    Q_INVOKABLE QString noInstrumentText() const;

public slots:
    // Measures the patch now on the screen with the calibration matrix of the
    // display's technology (EnumWrapper::CalMatrix).
    virtual void measure(int calMatrix);
    // Error back to 0, without a signal.
    virtual void reset();
    virtual void onMeasurementReceived(const PatchMeasurementData& pm);

signals:
    void sgMeasurementReceived();
    void sgConnectedChanged();
    void sgSerialNumber();
    void sgErrorChanged();

protected:
    DeviceModel(DeviceModelSharedState* state, QObject* parent);
    DeviceModelSharedState* sharedState() const { return state; }

private:
    DeviceModelSharedState* const state;
    PatchMeasurementData lastMeasurement;
};

} // namespace HuemaroApp
