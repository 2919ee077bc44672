// The computer's ambient-light sensor through iio-sensor-proxy's interface on
// a private bus that the test process also sees as the system bus; the test
// owns "net.hadess.SensorProxy" on a connection of its own. Waiting is for
// bus messages; the bound only stops a hung test.
#include "device/CAmbientLightAwareSensorManagerEvents.h"
#include "FakeSensorProxy.h"

#include "TestApplication.h"
#include "huemaro_test/EventuallyQt.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The three properties a service appears with: whether it has a light sensor, the unit, and the
// level.
QVariantMap sensorValues(bool hasLight, const char* unit, double level)
{
    return {{QStringLiteral("HasAmbientLight"), hasLight},
            {QStringLiteral("LightLevelUnit"), QString::fromLatin1(unit)},
            {QStringLiteral("LightLevel"), level}};
}

// A change of the level alone; the fake keeps the other properties.
QVariantMap level(double lux)
{
    return {{QStringLiteral("LightLevel"), lux}};
}

// Counts each of the source's signals and keeps the published levels in order.
struct Seen {
    std::vector<float> published;
    int added = 0;
    int removed = 0;
    int statusChanges = 0;

    explicit Seen(IAmbientLightAwareSensorManagerEvents& source)
    {
        QObject::connect(&source, &IAmbientLightAwareSensorManagerEvents::sgMeasurementReceived,
                         [this](float lux) { published.push_back(lux); });
        QObject::connect(&source, &IAmbientLightAwareSensorManagerEvents::sgSensorAdded, [this] { ++added; });
        QObject::connect(&source, &IAmbientLightAwareSensorManagerEvents::sgSensorRemoved, [this] { ++removed; });
        QObject::connect(&source, &IAmbientLightAwareSensorManagerEvents::sgDeviceStatusChanged,
                         [this] { ++statusChanges; });
    }
};

TEST(SensorProxySource, PublishesTheSensorsValidLevelsAsItComesAndGoes)
{
    ensureTestApplication();
    // The connection name gives the fake a connection apart from the process's default system-bus
    // connection.
    const QDBusConnection serviceBus =
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("fake-sensor-proxy"));
    ASSERT_TRUE(serviceBus.isConnected()) << "needs the private system bus";
    FakeSensorProxy sensor(serviceBus);
    CAmbientLightAwareSensorManagerEvents source;
    Seen seen(source);
    source.start();
    EXPECT_FALSE(source.hasSensors());

    // A service without a light sensor: nothing to claim, nothing published.
    ASSERT_TRUE(sensor.appear(sensorValues(false, "lux", 250.0)));
    // Waits for a status change rather than a sensor, because a service without a light sensor
    // adds none.
    ASSERT_TRUE(huemaro_test::eventuallyQt([&seen] { return seen.statusChanges >= 1; }, 30));
    EXPECT_FALSE(source.hasSensors());
    EXPECT_EQ(sensor.claims, 0);

    // Gaining a light sensor makes the source claim it and publish the level it appeared with,
    // 250, before any level change.
    sensor.change({{QStringLiteral("HasAmbientLight"), true}});
    ASSERT_TRUE(huemaro_test::eventuallyQt([&seen] { return seen.published.size() == 1; }, 30));
    EXPECT_TRUE(source.hasSensors());
    EXPECT_EQ(sensor.claims, 1);
    EXPECT_EQ(seen.added, 1);

    // Of these six changes, -3, NaN and 77 in the vendor unit are dropped, so 400, 120 and 90
    // follow the 250 already published: four in all.
    sensor.change(level(400.0));
    sensor.change(level(-3.0));
    sensor.change(level(std::nan("")));
    sensor.change(level(120.0));
    sensor.change({{QStringLiteral("LightLevelUnit"), QStringLiteral("vendor")}, {QStringLiteral("LightLevel"), 77.0}});
    sensor.change({{QStringLiteral("LightLevelUnit"), QStringLiteral("lux")}, {QStringLiteral("LightLevel"), 90.0}});
    ASSERT_TRUE(huemaro_test::eventuallyQt([&seen] { return seen.published.size() == 4; }, 30));
    EXPECT_EQ(seen.published, (std::vector<float>{250.0f, 400.0f, 120.0f, 90.0f}))
        << "nonsense and vendor units publish nothing";

    // The sensor leaves: no value is left, so nothing is published.
    sensor.leave();
    // Leaving removes the sensor once and publishes nothing for it.
    ASSERT_TRUE(huemaro_test::eventuallyQt([&seen] { return seen.removed == 1; }, 30));
    EXPECT_FALSE(source.hasSensors());

    // It comes back with its level.
    ASSERT_TRUE(sensor.appear(sensorValues(true, "lux", 60.0)));
    ASSERT_TRUE(huemaro_test::eventuallyQt([&seen] { return seen.published.size() == 5; }, 30));
    EXPECT_EQ(seen.published.back(), 60.0f);
    // A second appearance is a second claim and a second added sensor.
    EXPECT_EQ(sensor.claims, 2);
    EXPECT_EQ(seen.added, 2);

    source.stop();
    // Stopping releases the claim over the bus, so the wait is on the fake's counter.
    ASSERT_TRUE(huemaro_test::eventuallyQt([&sensor] { return sensor.releases == 1; }, 30));
    EXPECT_FALSE(source.hasSensors());
    // After stop, neither a level change nor the service leaving may publish; processEvents
    // delivers anything still pending before the count is checked.
    sensor.change(level(500.0));
    sensor.leave();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.published.size(), 5u);
}

TEST(SensorProxySource, WithoutASystemBusThereIsNoSensor)
{
    ensureTestApplication();
    // A bus address at a path that does not exist gives a connection that is not connected.
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    CAmbientLightAwareSensorManagerEvents source(none);
    Seen seen(source);
    source.start();
    // start, measure and stop must all run without a bus and publish nothing.
    source.measure();
    source.stop();
    EXPECT_FALSE(source.hasSensors());
    EXPECT_TRUE(seen.published.empty());
}

} // namespace
