// A second profile of a display that has one: the new profile takes the active
// one's file, and the main view may call it the active profile only once its
// calibration curves are in the video card.
#include "MainViewDriver.h"
#include "ProfileModelPrivate.h"
#include "SimulatedProfiling.h"

#include <gtest/gtest.h>

namespace {

using namespace MainViewDriver;

constexpr double kWaitSeconds = 120; // only a bound for a hung step

TEST(ReProfile, TheViewCallsTheNewProfileActiveOnlyWithItsCurvesLoaded)
{
    const QString name = QLatin1String(SimulatedProfiling::kDisplayName);
    const QString path = ProfileModelPrivate::newProfilePath(name);
    startApplication();
    {
        // The display's profile from an earlier run, active, under the name a new run takes.
        Profile earlier;
        earlier.setDisplayName(name);
        earlier.setPath(path);
        ASSERT_GT(SimulatedProfiling::measureAndBuild(earlier), 0) << earlier.error();
        ASSERT_TRUE(earlier.save()) << earlier.error();
        QString installError;
        ASSERT_TRUE(DisplayProfileUtil::installProfile(path, SimulatedProfiling::kDisplay, installError))
            << installError.toStdString();
    }
    MonitorModelPrivate::instance()->createViews();
    ASSERT_TRUE(huemaro_test::eventuallyQt([] { return text("instrumentState").contains(QStringLiteral("is ready")); },
                                           kWaitSeconds))
        << text("instrumentState").toStdString();
    ASSERT_EQ(text("displayState"), QStringLiteral("Luveno L24 uses the profile Luveno L24_D65.icm."));

    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(huemaro_test::eventuallyQtWhileMoving([] { return runState() == QStringLiteral("finished"); },
                                                      [] { return text("progressText"); }, kWaitSeconds))
        << text("runState").toStdString() << " at " << text("progressText").toStdString();
    ASSERT_TRUE(huemaro_test::eventuallyQt([] { return item("activeProfileText")->isVisible(); }, kWaitSeconds));

    // What the view says now is what the display has.
    const QVector<quint16> shown = SimulatedProfiling::videoCardCurves();
    QVector<quint16> profiled;
    ASSERT_TRUE(DisplayProfileUtil::readLutsFromProfile(path, profiled));
    DisplayProfileUtil::setLinearLuts(SimulatedProfiling::kDisplay);
    ASSERT_NE(profiled, SimulatedProfiling::videoCardCurves()) << "the profile's curves are not linear";
    EXPECT_EQ(shown, profiled);
    EXPECT_EQ(text("activeProfileText"), QStringLiteral("Luveno L24_D65.icm is now the active profile of Luveno L24."));
    EXPECT_FALSE(item("activateButton")->isVisible());
}

} // namespace
