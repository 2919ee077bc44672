// While patches are measured the screen saver and the power saving stay off,
// on a real X server and the program's own application object.
#include "MeasurementModel.h"
#include "PowerAwareApplication.h"
#include "ScreenSaverTimeout.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(MeasurementPower, TheSaverAndThePowerSavingAreOffWhileMeasuringAndBackAfterwards)
{
    auto* app = TestSupport::application<PowerAwareApplication>();
    X11ScreenSaverSettings saver;
    saver.timeout = 600;
    saver.interval = 60;
    ASSERT_TRUE(X11ScreenSaver::write(saver));

    MeasurementModel model;
    model.disableScreenPowerSavers();
    EXPECT_EQ(screenSaverTimeout(), 0);
    EXPECT_TRUE(app->isPowerSavingDisabled());

    model.enableScreenPowerSavers();
    EXPECT_EQ(screenSaverTimeout(), 600);
    EXPECT_FALSE(app->isPowerSavingDisabled());
}

} // namespace
