/*
 * Exposes a process-wide shared state to QML. The state's connection, serial-number and error
 * signals are relayed unchanged. Its measurements are stored in this model before
 * sgMeasurementReceived fires. The getters read the state live, so every model of a variant
 * reports the same connection and error, while each instance keeps its own last measurement.
 */
#include "DeviceModel.h"

#include "DeviceModelPrivate.h"
#include "DeviceModelSharedState.h"
#include "RunErrorText.h"

inline namespace HuemaroApp {

DeviceModel::DeviceModel(QObject* parent)
    : DeviceModel(DeviceModelPrivate::instance(), parent)
{
}

DeviceModel::DeviceModel(DeviceModelSharedState* state_, QObject* parent)
    : QObject(parent)
    , state(state_)
{
    connect(state, &DeviceModelSharedState::sgConnectedChanged, this, &DeviceModel::sgConnectedChanged);
    connect(state, &DeviceModelSharedState::sgSerialNumber, this, &DeviceModel::sgSerialNumber);
    connect(state, &DeviceModelSharedState::sgErrorChanged, this, &DeviceModel::sgErrorChanged);
    connect(state, &DeviceModelSharedState::sgMeasurementReceived, this, &DeviceModel::onMeasurementReceived);
}

void DeviceModel::measure(int calMatrix)
{
    // The action answers false when the controller is not the colorimeter type or refuses the
    // measurement; measureWith turns that into an error.
    state->measureWith("DeviceModel::measure", [calMatrix](CalvoraDevice::DeviceController* controller) {
        auto* colorimeter = dynamic_cast<CalvoraDevice::VuDisplayDeviceController*>(controller);
        return colorimeter && colorimeter->measureWithCalibration(calMatrix);
    });
}

void DeviceModel::reset()
{
    // Clears the shared code, so every model of the variant then reads 0.
    state->resetError();
}

PatchMeasurementData DeviceModel::measurement() const
{
    return lastMeasurement;
}

void DeviceModel::setMeasurement(const PatchMeasurementData& measurement)
{
    lastMeasurement = measurement;
    emit sgMeasurementReceived();
}

void DeviceModel::onMeasurementReceived(const PatchMeasurementData& pm)
{
    setMeasurement(pm);
}

bool DeviceModel::connected() const
{
    return state->connected();
}

QString DeviceModel::serialNumber() const
{
    return state->serialNumberText();
}

int DeviceModel::error() const
{
    return state->error();
}

QString DeviceModel::errorText(int code) const
{
    return RunErrorText::instrumentError(code);
}

QString DeviceModel::noInstrumentText() const
{
    return RunErrorText::instrumentError(DeviceModelSharedState::kErrorNoInstrument);
}

} // namespace HuemaroApp
