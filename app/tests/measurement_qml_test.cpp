// The measurement and profile models as the QML sees them: created from the
// module "com.calvora.qml" 1.0, their properties, signals and slots under
// the names the QML documents use, on the real engine and the simulation.
#include "MeasureRequests.h"
#include "MeasurementModel.h"
#include "QmlTypeRegistration.h"
#include "SharedNames.h"
#include "SimulatedProfiling.h"
#include "TestSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

const char kDocument[] = R"(
import QtQuick 2.0
import com.calvora.qml 1.0

Item {
    id: root
    property MeasurementModel measurement: MeasurementModel {}
    property ProfileModel profiles: ProfileModel {}
    property string stateText: measurement.state
    property string stepText: measurement.measureStep
    property color patch: measurement.colorPatch
    property int errorNumber: measurement.error
    property int count: measurement.patchesCount()
    property int shown: 0
    property int newProfiles: 0
    property bool hasOldProfile: profiles.oldProfile !== null
    property bool hasCachedProfile: profiles.cachedProfile !== null
    property string newPath: profiles.newProfile ? profiles.newProfile.path : ""

    Connections {
        target: root.measurement
        function onSgShowPatch(color) { root.shown += 1 }
    }
    Connections {
        target: root.profiles
        function onSgNewProfileChanged() { root.newProfiles += 1 }
    }
    Item { id: patchArea; objectName: "patchArea" }

    function start() {
        profiles.monitorIndex = 0
        profiles.suspendProfiling = false
        profiles.onStartNewProfile("QML Display")
        measurement.disableScreenPowerSavers()
        measurement.hideCursor(patchArea)
        measurement.onStartMeasuring(profiles.newProfile, profiles.monitorIndex)
        measurement.measurementRecieved(reading)
    }
    function stop() {
        measurement.reset()
        measurement.showCursor(patchArea)
        measurement.enableScreenPowerSavers()
        return profiles.activeProfile !== null && profiles.error === 0
    }
}
)";

TEST(MeasurementQml, TheModelsAnswerTheQmlUnderTheirNames)
{
    qputenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json");
    TestSupport::application<QGuiApplication>();
    QCoreApplication::setOrganizationName(QLatin1String(SharedNames::kOrganizationName));
    QCoreApplication::setApplicationName(QLatin1String(SharedNames::kApplicationName));
    registerQmlTypes();

    QQmlEngine engine;
    PatchMeasurementData white;
    white.X = 175.0;
    white.Y = 186.0;
    white.Z = 213.0;
    engine.rootContext()->setContextProperty(QStringLiteral("reading"), QVariant::fromValue(white));
    QQmlComponent component(&engine);
    component.setData(kDocument, QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // The reading the QML hands over answers a measure command sent for the patch shown.
    auto* measurement = root->property("measurement").value<MeasurementModel*>();
    ASSERT_NE(measurement, nullptr);
    QObject::connect(measurement, &MeasurementModel::sgShowPatch, [] {
        MeasureRequests::instance().sent();
        MeasureRequests::instance().answered();
    });

    EXPECT_EQ(root->property("stateText").toString(), QStringLiteral("waiting"));
    EXPECT_EQ(root->property("stepText").toString(), QStringLiteral("stepDeviceOnScreen"));
    EXPECT_EQ(root->property("count").toInt(), 173);
    EXPECT_EQ(root->property("patch").value<QColor>(), QColor(Qt::transparent));

    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "start"));
    EXPECT_EQ(root->property("newProfiles").toInt(), 1);
    EXPECT_TRUE(root->property("hasOldProfile").toBool());
    EXPECT_FALSE(root->property("hasCachedProfile").toBool());
    EXPECT_TRUE(root->property("newPath").toString().endsWith(QStringLiteral("/QML Display_D65.icm")));
    EXPECT_EQ(root->property("stateText").toString(), QStringLiteral("measuring"));
    EXPECT_EQ(root->property("shown").toInt(), 1);
    EXPECT_EQ(root->property("patch").value<QColor>(), QColor(Qt::white));
    auto* patchArea = root->findChild<QQuickItem*>(QStringLiteral("patchArea"));
    ASSERT_NE(patchArea, nullptr);
    EXPECT_EQ(patchArea->cursor().shape(), Qt::BlankCursor);

    // The reading handed over from the QML is the white patch's.
    EXPECT_EQ(measurement->patches().first().measurement, white);
    EXPECT_EQ(measurement->findChild<QTimer*>(QStringLiteral("nextPatchTimer"))->interval(), 1000);

    QVariant profileReady;
    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "stop", Q_RETURN_ARG(QVariant, profileReady)));
    EXPECT_TRUE(profileReady.toBool());
    EXPECT_EQ(root->property("stateText").toString(), QStringLiteral("waiting"));
    EXPECT_EQ(patchArea->cursor().shape(), Qt::ArrowCursor);

    // Resetting the state property resets the model.
    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "start"));
    EXPECT_EQ(root->property("stateText").toString(), QStringLiteral("measuring"));
    EXPECT_TRUE(QQmlProperty(measurement, QStringLiteral("state")).reset());
    EXPECT_EQ(root->property("stateText").toString(), QStringLiteral("waiting"));
}

} // namespace
