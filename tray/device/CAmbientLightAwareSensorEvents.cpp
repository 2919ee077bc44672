/*
 * Keeps the last lux value per sensor name and publishes the mean of the valid values; setLux,
 * invalidate and remove each update the map and then call publish.
 */
#include "device/CAmbientLightAwareSensorEvents.h"

#include "LogLine.h"
#include "Common/Logger.h"

#include <cmath>
#include <limits>

inline namespace HuemaroTray {

void CAmbientLightAwareSensorEvents::setLux(const QString& sensor, double lux)
{
    // Rejects NaN, infinities, negatives and values too large for a float, so the cast below
    // cannot overflow.
    if (!std::isfinite(lux) || lux < 0.0 || lux > std::numeric_limits<float>::max()) {
        Logger::getLogger(QString::fromLatin1(kDisplayLoggerFileName))
            ->error(HUEMARO_SOURCE_POSITION,
                    QStringLiteral("Ambient-light sensor %1 reported %2 lux, ignored").arg(sensor).arg(lux));
        invalidate(sensor);
        return;
    }
    luxBySensor.insert(sensor, static_cast<float>(lux));
    publish();
}

void CAmbientLightAwareSensorEvents::invalidate(const QString& sensor)
{
    // A value of -1 keeps the sensor listed but makes publish skip it.
    luxBySensor.insert(sensor, -1.0f);
    publish();
}

void CAmbientLightAwareSensorEvents::remove(const QString& sensor)
{
    if (luxBySensor.remove(sensor) > 0)
        publish();
}

void CAmbientLightAwareSensorEvents::publish()
{
    double sum = 0.0;
    int count = 0;
    for (float lux : qAsConst(luxBySensor)) {
        if (lux >= 0.0f) {
            sum += lux;
            ++count;
        }
    }
    // For example, 100, 300 and one invalid sensor give 200; with only invalid sensors nothing is
    // emitted.
    if (count > 0)
        emit sgMeasurementReceived(static_cast<float>(sum / count));
}

} // namespace HuemaroTray
