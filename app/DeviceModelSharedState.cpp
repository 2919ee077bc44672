/*
 * Turns one instrument controller's notifications into Qt signals and into one error code that
 * every model of a variant reads. The controller is looked up by key on each use, so a missing
 * controller or one that throws reads as no instrument. measureWith runs an action against the
 * controller and turns failures into error codes. Step changes drive the connection signals and a
 * log line when presence changes. Measurements are converted from their first entry.
 */
#include "DeviceModelSharedState.h"

#include "Logger.h"
#include "PatchMeasurementDataConversion.h"

#include <QCoreApplication>

#include <exception>
#include <utility>

inline namespace HuemaroApp {

DeviceModelSharedState::DeviceModelSharedState(const char* className_, std::string controllerKey_,
                                               bool announcesSerialNumber_)
    : className(className_)
    , controllerKey(std::move(controllerKey_))
    , announcesSerialNumber(announcesSerialNumber_)
{
}

void DeviceModelSharedState::listenTo(CalvoraDevice::IDeviceControllerListener* listener)
{
    // If the lookup throws, the exception is logged and the listener stays unregistered.
    try {
        if (CalvoraDevice::DeviceController* c =
                CalvoraDevice::DeviceController::controllerForIdentifier(controllerKey))
            c->addListener(listener);
    } catch (const std::exception& e) {
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("%1: no instrument controller: %2")
                                                     .arg(QLatin1String(className), QString::fromStdString(e.what())));
    }
}

void DeviceModelSharedState::setError(int code)
{
    errorCode = code;
    emit sgErrorChanged();
}

CalvoraDevice::DeviceController* DeviceModelSharedState::controller() const
{
    try {
        return CalvoraDevice::DeviceController::controllerForIdentifier(controllerKey);
    } catch (const std::exception&) {
        return nullptr; // logged where it was raised
    }
}

bool DeviceModelSharedState::connected() const
{
    const CalvoraDevice::DeviceController* c = controller();
    // Only the no-device step counts as disconnected; every other step counts as connected.
    return c && c->step() != CalvoraDevice::DeviceController::kStepNoDevice;
}

QString DeviceModelSharedState::serialNumberText() const
{
    CalvoraDevice::DeviceController* c = controller();
    std::string number;
    try {
        // A throwing serial-number query is treated like an empty one and gives the translated
        // invalid text.
        number = c ? c->serialNumber() : std::string();
    } catch (const std::exception&) {
        number.clear();
    }
    if (number.empty())
        return QCoreApplication::translate(className, "Serial Number Invalid");
    return QString::fromStdString(number);
}

void DeviceModelSharedState::measureWith(const char* caller,
                                         const std::function<bool(CalvoraDevice::DeviceController*)>& action)
{
    try {
        CalvoraDevice::DeviceController* c = controller();
        if (c && action(c))
            return;
        // Reaching this line means there was no controller or the action answered false; both
        // become kErrorNoInstrument.
        appLog()->error(HUEMARO_SOURCE_POSITION,
                        QStringLiteral("%1: no instrument to measure with").arg(QLatin1String(caller)));
        setError(kErrorNoInstrument);
    } catch (const std::exception& e) {
        appLog()->error(HUEMARO_SOURCE_POSITION,
                        QStringLiteral("%1: %2").arg(QLatin1String(caller), QString::fromStdString(e.what())));
        setError(kErrorClientLayer);
    }
}

void DeviceModelSharedState::stepChanged(CalvoraDevice::DeviceController* c, int step)
{
    if (!c)
        return;
    // The ready step is advanced at once, and is still handled below as the connected case.
    if (step == CalvoraDevice::DeviceController::kStepReady)
        c->advanceStep(); // ready: on to measuring
    // Only no-device and ready lead to signals. Two ready steps in a row log "connected" once,
    // because loggedConnected is already true, but emit sgConnectedChanged both times.
    if (step != CalvoraDevice::DeviceController::kStepNoDevice && step != CalvoraDevice::DeviceController::kStepReady)
        return;
    const bool nowConnected = step == CalvoraDevice::DeviceController::kStepReady;
    if (nowConnected != loggedConnected) {
        loggedConnected = nowConnected;
        appLog()->info(nowConnected ? QStringLiteral("Instrument %1 connected").arg(serialNumberText())
                                    : QStringLiteral("Instrument disconnected"));
    }
    emit sgConnectedChanged();
    if (announcesSerialNumber)
        emit sgSerialNumber();
}

void DeviceModelSharedState::measurementReceived(const std::vector<CalvoraDevice::Measurement>& measurements)
{
    PatchMeasurementData patch;
    // Only the first measurement is used; an empty list or a failed conversion becomes
    // kErrorNoXYZ.
    if (!measurements.empty() && PatchMeasurementDataConversion::fromMeasurement(patch, measurements.front())) {
        emit sgMeasurementReceived(patch);
        return;
    }
    appLog()->error(HUEMARO_SOURCE_POSITION,
                    QStringLiteral("%1::deviceControllerDidReceiveMeasurement: Error converting measurement data")
                        .arg(QLatin1String(className)));
    setError(kErrorNoXYZ);
}

void DeviceModelSharedState::errorReceived(int code)
{
    appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Device got error: %1").arg(code));
    // Instrument codes are stored as they arrive, so they share the error property with the
    // model's negative codes.
    setError(code);
}

} // namespace HuemaroApp
