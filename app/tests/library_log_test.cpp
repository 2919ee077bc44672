// The engine's and the device framework's reasons land in the program's log
// while the route lives, and nowhere in it after.
#include "DisplayProfileUtil.h"
#include "LibraryLogRoute.h"
#include "Logger.h"
#include "SimulatedProfiling.h"

#include <gtest/gtest.h>

#include <cvdevice/CVLog.h>

#include <memory>

namespace {

class LibraryLog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SimulatedProfiling::start(); }
    void SetUp() override { route = std::make_unique<LibraryLogRoute>(appLog()); }

    static QByteArray log() { return TestFiles::contents(TestFiles::programLogPath()); }

    std::unique_ptr<LibraryLogRoute> route;
};

TEST_F(LibraryLog, AFailedBuildLeavesItsReasonInTheProgramsLog)
{
    Profile profile;
    profile.setDisplayName(QStringLiteral("Patchless Display"));
    ASSERT_NE(profile.prepareProfileObject(), nullptr);
    EXPECT_FALSE(profile.build());
    const QByteArray text = log();
    EXPECT_TRUE(text.contains("  ERROR  LibraryLogRoute.cpp:"));
    EXPECT_TRUE(text.contains(" : vireon: CVDiplayProfileObjectBuildProfile: too few patches (error 200)\n"))
        << text.constData();
    EXPECT_TRUE(TestFiles::malformedLogLines(text).isEmpty()) << text.constData();
}

TEST_F(LibraryLog, AFailedInstallLeavesItsReasonInTheProgramsLog)
{
    const QString broken = TestFiles::runtimeDir() + QStringLiteral("/library_log_broken.icm");
    TestFiles::write(broken, QByteArray(300, 'x'));
    QString errorText;
    EXPECT_FALSE(DisplayProfileUtil::installProfile(broken, SimulatedProfiling::kDisplay, errorText));
    const QByteArray text = log();
    const QByteArray line = " : vireon: CVInstallActivateDisplayProfile: " + broken.toUtf8();
    ASSERT_TRUE(text.contains(line)) << text.constData();
    EXPECT_TRUE(text.mid(text.indexOf(line)).split('\n').first().endsWith("(error 113)")) << text.constData();
}

TEST_F(LibraryLog, TheDeviceFrameworksLinesKeepTheirWeightAndEndWithTheRoute)
{
    CVLogInfo("instrument %s attached\n", "V3-7");
    CVLogError("instrument %s refused the command\n", "V3-7");
    route.reset();
    CVLogError("after the route\n");
    const QByteArray text = log();
    EXPECT_TRUE(text.contains("]  INFO  device framework: instrument V3-7 attached\n")) << text.constData();
    EXPECT_TRUE(text.contains(" : device framework: instrument V3-7 refused the command\n")) << text.constData();
    EXPECT_FALSE(text.contains("after the route")) << text.constData();
}

} // namespace
