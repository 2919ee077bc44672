// The tray's application helper against the engine on the simulated display:
// the profile made by a profiling run of the calibration program, its
// inspection, and the reload of its curves into the virtual video card.
#include "Common/BrumoTrayAppHelper.h"
#include "TestApplication.h"
#include "Common/BrumoTrayLogger.h"
#include "CardCurves.h"
#include "Common/EngineText.h"
#include "ProfileFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace CardCurves;

const QString kForeignProfile = QStringLiteral("/usr/share/color/icc/colord/sRGB.icc");

class AppHelper : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("HUEMARO_SIMULATION", HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json");
        ensureTestApplication();
    }
    void SetUp() override
    {
        log = std::make_unique<BrumoTrayLogger>(QStringLiteral("HelperTest.txt"));
        helper = std::make_unique<BrumoTrayAppHelper>(log.get());
        ASSERT_TRUE(setCard(knownCurves()));
    }

    // The log's lines without their time and level.
    QStringList logLines() const
    {
        QFile file(log->filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : lines)
            line.remove(QRegularExpression(QStringLiteral("^\\[[^\\]]*\\]  (INFO|ERROR)  ")));
        return lines;
    }

    static QString colorDirectory()
    {
        int error = 0;
        const EngineText folder(CVCopyColorDirectory(&error));
        return qStringFromUniString(folder.get());
    }

    // The calibration program's run: the path of the profile it installed.
    static QString profilingRun()
    {
        QProcess peer;
        peer.start(QStringLiteral(TRAY_PROFILING_PEER), QStringList());
        if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
            return QString();
        return QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<BrumoTrayLogger> log;
    std::unique_ptr<BrumoTrayAppHelper> helper;
};

// Runs before any profile is installed.
TEST_F(AppHelper, WithoutAUsableProfileTheCardStaysAsItWas)
{
    // No active profile and no stored name.
    EXPECT_TRUE(helper->activeProfilePath(kDisplay).isEmpty());
    EXPECT_FALSE(helper->reloadCalibrationCurves());
    EXPECT_EQ(cardCurves(), knownCurves());

    // A record whose profile file is gone, by path and by bare name.
    const QString gone = colorDirectory() + QStringLiteral("gone.icm");
    helper->setProfileFileName(kDisplay, gone);
    EXPECT_EQ(helper->activeProfilePath(kDisplay), gone);
    helper->setProfileFileName(kDisplay, QStringLiteral("gone.icm"));
    EXPECT_EQ(helper->activeProfilePath(kDisplay), gone);
    EXPECT_FALSE(helper->reloadCalibrationCurves());
    EXPECT_EQ(cardCurves(), knownCurves());

    // A profile without 'vcgt' curves.
    helper->setProfileFileName(kDisplay, kForeignProfile);
    EXPECT_FALSE(helper->reloadCalibrationCurves());
    EXPECT_EQ(cardCurves(), knownCurves());

    // Numbers without a place are ignored.
    helper->setProfileFileName(-1, gone);
    helper->setProfileFileName(BrumoTrayAppHelper::kProfileFileNameSlots, gone);
    EXPECT_TRUE(helper->activeProfilePath(BrumoTrayAppHelper::kProfileFileNameSlots).isEmpty());

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Could not find active profile.\t[Display ID 0] : ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Could not find active profile.\t[Display ID 0] : ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Failed to extract lut form profile %1. Error Code: %2 : ")
                                        .arg(gone)
                                        .arg(CV_ERR_FILE_NOT_FOUND)))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Failed to extract lut form profile %1. Error Code: %2 : ")
                                        .arg(kForeignProfile)
                                        .arg(CV_ERR_NO_VCGT)))
        << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Could not find active profile.\t[Display ID 100] : ")));
    EXPECT_TRUE(lines[4].contains(QStringLiteral("BrumoTrayAppHelper.cpp:")));
}

TEST_F(AppHelper, AfterAProfilingRunTheReloadPutsTheProfilesCurvesIntoTheCard)
{
    const QString path = profilingRun();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(helper->activeProfilePath(kDisplay), path);
    const QVector<quint16> curves = profileCurves(path);
    ASSERT_EQ(curves.size(), 768u);
    ASSERT_NE(curves, knownCurves());

    ASSERT_TRUE(setCard(knownCurves()));
    EXPECT_TRUE(helper->reloadCalibrationCurves());
    EXPECT_EQ(cardCurves(), curves);
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join(QLatin1Char('\n')).toStdString();

    // The profile as the printer-profile menu inspects it.
    CVProfileRef profile = helper->profileFromPath(path);
    ASSERT_TRUE(profile);
    EXPECT_EQ(helper->profileDeviceClass(profile), QStringLiteral("mntr"));
    EXPECT_EQ(helper->profileColorSpace(profile), QStringLiteral("RGB "));
    EXPECT_TRUE(helper->isOwnProfile(profile));
    EXPECT_FALSE(helper->profileDescription(profile).isEmpty());
    helper->releaseProfile(profile);

    // Another maker's profile, a missing file and no handle at all.
    CVProfileRef foreign = helper->profileFromPath(kForeignProfile);
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(helper->isOwnProfile(foreign));
    helper->releaseProfile(foreign);
    const QString missing = colorDirectory() + QStringLiteral("missing.icm");
    EXPECT_EQ(helper->profileFromPath(missing), nullptr);
    EXPECT_FALSE(helper->isOwnProfile(nullptr));
    EXPECT_EQ(helper->profileColorSpace(nullptr), QStringLiteral("Unknown"));
    EXPECT_TRUE(helper->profileDeviceClass(nullptr).isEmpty());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to create profile from: %1 : ").arg(missing)));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("Uninitialized profile handle : "))) << lines[i].toStdString();

    // A copy whose 'vcgt' cannot be read as three channels: the load fails with
    // its line and the card keeps its curves.
    const QString unreadable = colorDirectory() + QStringLiteral("unreadable-curves.icm");
    ASSERT_TRUE(ProfileFixtures::withUnreadableCurves(path, unreadable));
    ASSERT_TRUE(setCard(knownCurves()));
    EXPECT_FALSE(helper->loadCurvesFromProfile(unreadable, kDisplay));
    EXPECT_EQ(cardCurves(), knownCurves());
    EXPECT_TRUE(logLines().last().startsWith(
        QStringLiteral("Failed to extract lut form profile %1. Error Code: ").arg(unreadable)))
        << logLines().last().toStdString();

    // The active profile's file removed behind the engine's back: the load
    // fails and the card keeps its curves.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(setCard(knownCurves()));
    EXPECT_FALSE(helper->reloadCalibrationCurves());
    EXPECT_EQ(cardCurves(), knownCurves());
}

// A machine without displays: nothing to load, and no success reported.
TEST_F(AppHelper, ZeroDisplaysReloadNothing)
{
    const QByteArray simulation = qgetenv("HUEMARO_SIMULATION");
    const QString empty = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/no-displays.json");
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ \"displays\": [] }");
    file.close();
    qputenv("HUEMARO_SIMULATION", QFile::encodeName(empty));
    int count = -1;
    int error = 0;
    CVDisplayInfoListRelease(CVGetDisplayList(&count, &error), count);
    const bool reloaded = helper->reloadCalibrationCurves();
    qputenv("HUEMARO_SIMULATION", simulation);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(reloaded);
}

} // namespace
