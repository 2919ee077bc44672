// A profile made through a Profile object on the simulated display, from the
// engine's targets to the installed profile and the display's record.
#include "DisplayProfileUtil.h"
#include "EngineConversion.h"
#include "ProfileRecordLayout.h"
#include "SimulatedProfiling.h"
#include "Utilities.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

using SimulatedProfiling::kDisplay;

class ProfileBuild : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SimulatedProfiling::start(); }

    // A record value as the tray agent reads it from the store.
    static QVariant recordValue(const QString& displayName, const char* key)
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SharedNames::kOrganizationName),
                        QLatin1String(SharedNames::kApplicationName));
        return store.value(ProfileRecord::displayGroupPath(displayName) + QLatin1Char('/') + QLatin1String(key));
    }

    static bool hasRecord(const QString& displayName)
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SharedNames::kOrganizationName),
                        QLatin1String(SharedNames::kApplicationName));
        store.beginGroup(QStringLiteral("Devices/Displays"));
        return store.childGroups().contains(ProfileRecord::escapeDeviceName(displayName));
    }
};

// The number of objects of each type in a CxF3 document, read by the engine.
struct CxfCounts {
    int targets = -1;
    int measurements = -1;
    QString flareCompensation;
};

CxfCounts countsOf(const QByteArray& document)
{
    CxfCounts counts;
    int error = 0;
    CVCxf3StreamRef stream = CVCxf3OpenStream(&error);
    CVCxf3ReadStream(stream, document.constData(), document.size(), &error);
    if (error != 0) {
        CVCxf3CloseStream(stream);
        return counts;
    }
    for (auto [type, count] :
         {std::pair{"Targets", &counts.targets}, std::pair{"Measurements", &counts.measurements}}) {
        const EngineString name(toEngineString(QLatin1String(type)));
        CVColorRef* colors = CVCxf3GetColors(stream, name.get(), count, &error);
        CVReleaseChart(colors, *count);
    }
    CVNameValueMapRef attributes = CVNameValueMapCreate(&error);
    CVCxf3GetCustomAttributes(stream, attributes, &error);
    const EngineString key(toEngineString(QStringLiteral("FlareCompensation")));
    const EngineString value(CVNameValueMapGetValue(attributes, key.get(), &error));
    counts.flareCompensation = fromEngineString(value.get());
    CVNameValueMapRelease(attributes);
    CVCxf3CloseStream(stream);
    return counts;
}

TEST_F(ProfileBuild, ASavedProfileLiesInTheColourDirectoryWithItsRunOnceAndItsRecord)
{
    const QString name = QLatin1String(SimulatedProfiling::kDisplayName);
    const QString path = colorDirectory() + QStringLiteral("%1_D65%2").arg(name, QStringLiteral(".icm"));
    ASSERT_FALSE(QDir(colorDirectory()).exists()) << "a fresh account has no colour directory";

    Profile profile;
    profile.setDisplayName(name);
    profile.setPath(path);
    const int patches = SimulatedProfiling::measureAndBuild(profile);
    ASSERT_GT(patches, 100) << "engine error " << profile.error();

    // Both hand-overs carried the first round; the run's data holds it once.
    const CxfCounts run = countsOf(profile.cxf().toString().toUtf8());
    EXPECT_EQ(run.targets, patches);
    EXPECT_EQ(run.measurements, patches);

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(profile.save()) << "engine error " << profile.error();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_TRUE(profile.isSaved());
    EXPECT_EQ(profile.error(), 0);
    ASSERT_TRUE(QFile::exists(path));

    int error = 0;
    const EngineString enginePath(toEngineString(path));
    const EngineString embedded(CVProfileGetCxfDataBuffer(enginePath.get(), &error));
    ASSERT_EQ(error, 0);
    const CxfCounts saved = countsOf(fromEngineString(embedded.get()).toUtf8());
    EXPECT_EQ(saved.targets, patches);
    EXPECT_EQ(saved.measurements, patches);
    EXPECT_EQ(saved.flareCompensation, QStringLiteral("Off"));

    CVProfileRef opened = CVProfileFromPathCreate(enginePath.get(), &error);
    ASSERT_EQ(error, 0);
    CVNameValueMapRef meta = CVProfileGetMetaDataMap(opened, &error);
    const EngineString creatorKey(toEngineString(QStringLiteral("CreatorApp")));
    const EngineString creator(CVNameValueMapGetValue(meta, creatorKey.get(), &error));
    EXPECT_EQ(fromEngineString(creator.get()), QLatin1String(SharedNames::kApplicationName));
    CVNameValueMapRelease(meta);
    CVProfileRelease(opened);

    EXPECT_EQ(recordValue(name, ProfileRecord::kProfileFilename).toString(), path);
    const QString created = recordValue(name, ProfileRecord::kProfileCreatedDate).toString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")).match(created).hasMatch())
        << created.toStdString() << " is not ISO 8601 local time without a zone";
    const QDateTime createdTime = QDateTime::fromString(created, Qt::ISODate);
    EXPECT_TRUE(createdTime >= before && createdTime <= after) << created.toStdString();

    // Making it the display's profile loads its curves into the video card.
    QString installError;
    ASSERT_TRUE(DisplayProfileUtil::installProfile(path, kDisplay, installError)) << installError.toStdString();
    EXPECT_TRUE(installError.isEmpty());
    const EngineString active(CVGetActiveDisplayProfile(kDisplay, &error));
    EXPECT_TRUE(fromEngineString(active.get()).startsWith(colorDirectory()));
    QVector<quint16> profileCurves;
    ASSERT_TRUE(DisplayProfileUtil::readLutsFromProfile(path, profileCurves));
    EXPECT_EQ(SimulatedProfiling::videoCardCurves(), profileCurves);
    EXPECT_NE(profileCurves, (QVector<quint16>{}));
}

TEST_F(ProfileBuild, AFailedSaveReportsItselfAndWritesNoRecord)
{
    struct Case {
        const char* displayName;
        QString path;
        int error;
        const char* logged;
    };
    const QString occupied = TestFiles::runtimeDir() + QStringLiteral("/profile_build_occupied.icm");
    QDir().mkpath(occupied); // a folder where the file should go
    const Case cases[] = {
        {"Unwritable Display", occupied, CV_ERR_FILE_WRITE,
         " : CVDisplayProfileObjectSaveProfile failed with error 112.\n"},
        {"Pathless Display", QString(), CV_ERR_BAD_ARGUMENT, " : The profile has no path to be saved to.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayName);
        Profile profile;
        profile.setDisplayName(QLatin1String(c.displayName));
        profile.setPath(c.path);
        ASSERT_GT(SimulatedProfiling::measureAndBuild(profile), 0);
        int errorSignals = 0;
        QObject::connect(&profile, &Profile::sgErrorChanged, [&errorSignals] { ++errorSignals; });
        EXPECT_FALSE(profile.save());
        EXPECT_EQ(profile.error(), c.error);
        EXPECT_EQ(errorSignals, 1);
        EXPECT_FALSE(profile.isSaved());
        EXPECT_FALSE(hasRecord(QLatin1String(c.displayName)));
        EXPECT_TRUE(TestFiles::contents(TestFiles::programLogPath()).contains(c.logged));
    }
    QDir(occupied).removeRecursively();
}

TEST_F(ProfileBuild, AnEarlierFailureMakesALaterSuccessfulBuildAndSaveAnswerFalse)
{
    const QString original = TestFiles::runtimeDir() + QStringLiteral("/profile_build_original.icm");
    TestFiles::write(original, "not yet a profile");
    Profile profile;
    profile.setDisplayName(QStringLiteral("Sticky Display"));
    profile.setPath(original);
    profile.setPath(TestFiles::runtimeDir() + QStringLiteral("/no such folder/copy.icm"));
    ASSERT_EQ(profile.error(), int(Profile::ErrorCopy));
    EXPECT_EQ(profile.path(), original);

    CVDisplayProfileObjectRef object = profile.prepareProfileObject();
    QList<PatchInfo> patches = SimulatedProfiling::measuredRound(object);
    patches += SimulatedProfiling::measuredRound(object);
    EXPECT_FALSE(profile.setPatches(patches));
    EXPECT_EQ(CVDiplayProfileObjectBuildProfile(object), 0) << "the engine builds";
    EXPECT_FALSE(profile.build());
    EXPECT_FALSE(profile.save());
    EXPECT_EQ(profile.error(), int(Profile::ErrorCopy));
    EXPECT_FALSE(hasRecord(QStringLiteral("Sticky Display")));
    QFile::remove(original);
}

} // namespace
