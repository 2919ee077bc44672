// Installing profiles and loading calibration curves through the engine on
// the simulated display's virtual video card.
#include "DisplayProfileUtil.h"
#include "EngineConversion.h"
#include "SimulatedProfiling.h"

#include <gtest/gtest.h>

namespace {

using SimulatedProfiling::kDisplay;

class InstallProfile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SimulatedProfiling::start(); }
    void SetUp() override
    {
        folder = TestFiles::runtimeDir() + QStringLiteral("/install_profile/");
        QDir().mkpath(folder);
        ASSERT_TRUE(DisplayProfileUtil::setLuts(kDisplay, knownCurves()));
    }

    // Curves that no profile gives: a steep, inverted ramp per channel.
    static QVector<quint16> knownCurves()
    {
        QVector<quint16> curves;
        for (int channel = 0; channel < 3; ++channel) {
            for (int i = 0; i < 256; ++i)
                curves << quint16(65535 - i * 200 - channel);
        }
        return curves;
    }

    QString folder;
};

TEST_F(InstallProfile, AnEmptyPathInstallsNothing)
{
    QString errorText = QStringLiteral("stale");
    EXPECT_TRUE(DisplayProfileUtil::installProfile(QString(), kDisplay, errorText));
    EXPECT_TRUE(errorText.isEmpty());
    EXPECT_EQ(SimulatedProfiling::videoCardCurves(), knownCurves());
}

TEST_F(InstallProfile, FailuresSayWhyAndLeaveTheCurvesAlone)
{
    const QString missing = folder + QStringLiteral("missing.icm");
    const QString broken = folder + QStringLiteral("broken.icm");
    TestFiles::write(broken, QByteArray(300, 'x'));
    const QString standard = QStringLiteral("/usr/share/color/icc/colord/sRGB.icc");
    struct Case {
        QString path;
        int display;
        QString errorText;
    };
    const Case cases[] = {
        {missing, kDisplay, QStringLiteral("Error trying to install profile %1. File does not exist.").arg(missing)},
        {folder, kDisplay, QStringLiteral("Error trying to install profile %1. File does not exist.").arg(folder)},
        {broken, kDisplay,
         QStringLiteral("Failed to install profile: %1 on display index: 0. Error Code: %2")
             .arg(broken)
             .arg(CV_ERR_NOT_ICC_PROFILE)},
        {standard, 7,
         QStringLiteral("Failed to install profile: %1 on display index: 7. Error Code: %2")
             .arg(standard)
             .arg(CV_ERR_DISPLAY_INDEX)},
    };
    const QString activeBefore = SimulatedProfiling::activeProfilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString errorText;
        EXPECT_FALSE(DisplayProfileUtil::installProfile(c.path, c.display, errorText));
        EXPECT_EQ(errorText, c.errorText);
        EXPECT_EQ(SimulatedProfiling::videoCardCurves(), knownCurves());
        EXPECT_EQ(SimulatedProfiling::activeProfilePath(), activeBefore);
    }
}

TEST_F(InstallProfile, AProfileWithoutCurvesIsInstalledButItsCurvesDoNotLoad)
{
    const QString standard = QStringLiteral("/usr/share/color/icc/colord/sRGB.icc");
    if (!QFile::exists(standard))
        GTEST_SKIP() << "colord-data is not installed";
    QVector<quint16> entries{1, 2, 3};
    EXPECT_FALSE(DisplayProfileUtil::readLutsFromProfile(standard, entries));
    EXPECT_EQ(entries, (QVector<quint16>{1, 2, 3}));

    QString errorText;
    EXPECT_FALSE(DisplayProfileUtil::installProfile(standard, kDisplay, errorText));
    EXPECT_EQ(errorText, QStringLiteral("Failed to set Luts from profile: %1").arg(standard));
    EXPECT_TRUE(SimulatedProfiling::activeProfilePath().endsWith(QStringLiteral("sRGB.icc")));
}

TEST_F(InstallProfile, CurvesLoadOnlyAsAWholeSet)
{
    QVector<quint16> tooShort = knownCurves();
    tooShort.removeLast();
    QVector<quint16> flat(DisplayProfileUtil::kLutEntries, 30000);
    EXPECT_FALSE(DisplayProfileUtil::setLuts(kDisplay, tooShort));
    EXPECT_FALSE(DisplayProfileUtil::setLuts(kDisplay, {}));
    EXPECT_EQ(SimulatedProfiling::videoCardCurves(), knownCurves());
    EXPECT_FALSE(DisplayProfileUtil::setLuts(3, flat));
    EXPECT_TRUE(DisplayProfileUtil::setLuts(kDisplay, flat));
    EXPECT_EQ(SimulatedProfiling::videoCardCurves(), flat);

    EXPECT_FALSE(DisplayProfileUtil::setLinearLuts(3));
    EXPECT_TRUE(DisplayProfileUtil::setLinearLuts(kDisplay));
    const QVector<quint16> linear = SimulatedProfiling::videoCardCurves();
    ASSERT_EQ(linear.size(), DisplayProfileUtil::kLutEntries);
    EXPECT_EQ(linear.first(), 0);
    EXPECT_EQ(linear.at(255), 65535);
}

TEST_F(InstallProfile, ABuiltProfileInstallsWithItsCurves)
{
    Profile profile;
    const QString path = folder + QStringLiteral("built.icm");
    profile.setPath(path);
    ASSERT_GT(SimulatedProfiling::measureAndBuild(profile), 0);
    ASSERT_TRUE(profile.save());
    ASSERT_TRUE(DisplayProfileUtil::setLuts(kDisplay, knownCurves()));

    QVector<quint16> curves;
    ASSERT_TRUE(DisplayProfileUtil::readLutsFromProfile(path, curves));
    EXPECT_EQ(curves.size(), DisplayProfileUtil::kLutEntries);
    QString errorText;
    EXPECT_TRUE(DisplayProfileUtil::installProfile(path, kDisplay, errorText)) << errorText.toStdString();
    EXPECT_EQ(SimulatedProfiling::videoCardCurves(), curves);
    EXPECT_TRUE(SimulatedProfiling::activeProfilePath().endsWith(QStringLiteral("built.icm")));
}

} // namespace
