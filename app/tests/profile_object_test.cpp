// Profile, CachedProfile, CxfIO, PatchInfo and the engine conversion helpers
// on the real engine.
#include "CachedProfile.h"
#include "EngineConversion.h"
#include "HMLiteSettings.h"
#include "QmlTypeRegistration.h"
#include "SimulatedProfiling.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

namespace {

// Fixture for every test in this file: simulated profiling starts once for the whole suite, and
// each test gets a freshly emptied folder of its own under the runtime directory.
class ProfileObject : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so all tests share one simulated engine session.
    static void SetUpTestSuite() { SimulatedProfiling::start(); }
    void SetUp() override
    {
        folder = TestFiles::runtimeDir() + QStringLiteral("/profile_object/");
        // Removing the folder before recreating it drops files left by an earlier test, so any
        // file a test finds here was written by that test.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    // Only pending DeferredDelete events are delivered, so an object scheduled with deleteLater is
    // destroyed at this call and a QPointer to it turns null, while other queued events stay
    // queued.
    static void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Always ends with a slash, so tests append bare file names to it.
    QString folder;
};

// Counts a signal's emissions.
struct SignalCount {
    // Templated on the member-function pointer, so any parameterless Profile signal can be
    // counted.
    template <typename Signal>
    SignalCount(const Profile* profile, Signal signal)
    {
        // The lambda holds this, so a SignalCount must stay where it was built and outlive any
        // emission it counts; here it always lives in the same scope as the profile it watches.
        QObject::connect(profile, signal, [this] { ++emitted; });
    }
    int count() const { return emitted; }
    int emitted = 0;
};

// Reads one entry of an engine name-value map back as a QString; the key is given as Latin-1 text.
QString mapValue(CVNameValueMapRef map, const char* key)
{
    const EngineString name(toEngineString(QLatin1String(key)));
    const EngineString value(CVNameValueMapGetValue(map, name.get(), nullptr));
    return fromEngineString(value.get());
}

TEST_F(ProfileObject, ANewPathCopiesTheFileThereAndTheSamePathChangesNothing)
{
    const QString first = folder + QStringLiteral("first.icm");
    TestFiles::write(first, "profile bytes");
    Profile profile;
    SignalCount pathChanges(&profile, &Profile::sgPathChanged);
    SignalCount errorChanges(&profile, &Profile::sgErrorChanged);

    // On a fresh profile the first setPath only records the path, since the file is already there;
    // this is the one counted change.
    profile.setPath(first);
    EXPECT_EQ(profile.path(), first);
    // Three other spellings of the same file: a "./" segment, a doubled slash (folder already ends
    // with one) and a detour through "sub/.." where sub does not exist; none may count as a new
    // path.
    for (const QString& sameSpelledOtherwise :
         {folder + QStringLiteral("./first.icm"), folder + QStringLiteral("/first.icm"),
          folder + QStringLiteral("sub/../first.icm")})
        profile.setPath(sameSpelledOtherwise);
    EXPECT_EQ(pathChanges.count(), 1);

    const QString second = folder + QStringLiteral("second.icm");
    // A different path makes the profile copy its current file there; the first file stays in
    // place, and the change count reaches 2.
    profile.setPath(second);
    EXPECT_EQ(profile.path(), second);
    EXPECT_EQ(TestFiles::contents(second), QByteArray("profile bytes"));
    EXPECT_EQ(TestFiles::contents(first), QByteArray("profile bytes"));
    EXPECT_EQ(pathChanges.count(), 2);
    // Successful copies leave the error at 0 and never emit sgErrorChanged.
    EXPECT_EQ(errorChanges.count(), 0);
    EXPECT_EQ(profile.error(), 0);
}

TEST_F(ProfileObject, APathWhereTheFileCannotBeCopiedSetsError38AndKeepsTheOldPath)
{
    const QString file = folder + QStringLiteral("kept.icm");
    TestFiles::write(file, "profile bytes");
    const QString occupied = folder + QStringLiteral("occupied.icm");
    TestFiles::write(occupied, "another profile");
    // Two destinations that must fail: one inside a folder that does not exist, and one where a
    // different file already lies.
    for (const QString& destination : {folder + QStringLiteral("missing folder/copy.icm"), occupied}) {
        Profile profile;
        profile.setPath(file);
        // The counters are attached after the first setPath, so they see only the failing call:
        // one error change and no path change.
        SignalCount pathChanges(&profile, &Profile::sgPathChanged);
        SignalCount errorChanges(&profile, &Profile::sgErrorChanged);
        profile.setPath(destination);
        EXPECT_EQ(profile.error(), int(Profile::ErrorCopy));
        EXPECT_EQ(profile.path(), file);
        // After the failed copy the profile also reports itself as not saved.
        EXPECT_FALSE(profile.isSaved());
        EXPECT_EQ(pathChanges.count(), 0);
        EXPECT_EQ(errorChanges.count(), 1);
    }
    // The occupied destination keeps its own bytes; the failing copy did not overwrite it.
    EXPECT_EQ(TestFiles::contents(occupied), QByteArray("another profile"));
}

TEST_F(ProfileObject, ParametersCarryTheProgramsBaseSettings)
{
    for (const int iccVersionSetting : {0, 1}) {
        // The setting is written before the profile is created, and the profile's parameters
        // follow it: 1 gives profile version 4, 0 gives version 2.
        HMLiteSettings::instance()->setValue(QLatin1String(HMLiteSettings::kIccProfilerVersion), iccVersionSetting);
        Profile profile;
        CVProfileDisplayParamsRef params = profile.setupParameters();
        ASSERT_NE(params, nullptr);
        // A second call returns the same handle rather than building a new one.
        EXPECT_EQ(profile.setupParameters(), params) << "one parameters handle per profile";
        EXPECT_EQ(CVProfileDisplayParamsGetProfileVersion(params, nullptr), iccVersionSetting ? 4 : 2);
        EXPECT_EQ(CVProfileDisplayParamsGetHitTargetLuminosity(params, nullptr), 0);
        EXPECT_EQ(CVProfileDisplayParamsGetLuminanceType(params, nullptr), 2);
        EXPECT_EQ(CVProfileDisplayParamsGetUseCIECAM02(params, nullptr), 0);
        EXPECT_DOUBLE_EQ(CVProfileDisplayParamsGetGamma(params, nullptr), 2.2);
        EXPECT_EQ(CVProfileDisplayParamsGetWhitePointCIEIlluminant(params, nullptr), int(CV_WHITE_D65));
        EXPECT_EQ(CVProfileDisplayParamsGetWriteWCSTag(params, nullptr), 0);
        EXPECT_EQ(CVProfileDisplayParamsGetDisplayType(params, nullptr), 1);
        // Each name-value map obtained from the parameters is released here once it has been read.
        CVNameValueMapRef dictionary = CVProfileDisplayParamsGetDictTagMap(params, nullptr);
        EXPECT_EQ(mapValue(dictionary, "CreatorApp"), QStringLiteral("HuemaroBellun"));
        CVNameValueMapRelease(dictionary);
        CVNameValueMapRef attributes = CVProfileDisplayParamsGetCustomAttributes(params, nullptr);
        EXPECT_EQ(mapValue(attributes, "FlareCompensation"), QStringLiteral("Off"));
        CVNameValueMapRelease(attributes);

        // prepareProfileObject also hands back the same object on a second call, and preparing it
        // leaves the error at 0.
        CVDisplayProfileObjectRef object = profile.prepareProfileObject();
        EXPECT_NE(object, nullptr);
        EXPECT_EQ(profile.prepareProfileObject(), object);
        EXPECT_EQ(profile.error(), 0);
    }
    // The settings instance is shared by the whole run, so the key is removed to give later tests
    // the default again.
    HMLiteSettings::instance()->remove(QLatin1String(HMLiteSettings::kIccProfilerVersion));
}

TEST_F(ProfileObject, AHandOverThatCannotBeCompleteHandsNothingToTheEngine)
{
    struct Case {
        const char* name;
        int unmeasured; // index of the patch without a measurement, -1 for none
        int patches;
        int error;
    };
    // The first case has three patches with index 1 unmeasured and expects ErrorUnmeasuredPatch;
    // the second has an empty list and expects ErrorNoObject.
    for (const Case& c : {Case{"one unmeasured patch", 1, 3, Profile::ErrorUnmeasuredPatch},
                          Case{"no patches", -1, 0, Profile::ErrorNoObject}}) {
        SCOPED_TRACE(c.name);
        Profile profile;
        QList<PatchInfo> patches;
        for (int i = 0; i < c.patches; ++i) {
            // Integer division makes the red channel 0, 127 and 255 for i = 0, 1 and 2, so the
            // patches differ in color.
            PatchInfo patch{QColor(255 * i / 2, 128, 0)};
            if (i != c.unmeasured)
                patch.measurement = SimulatedProfiling::measure(patch.color);
            patches << patch;
        }
        SignalCount errorChanges(&profile, &Profile::sgErrorChanged);
        // setPatches refuses the list and sets the error exactly once, yet still keeps the list,
        // as the size check below shows.
        EXPECT_FALSE(profile.setPatches(patches));
        EXPECT_EQ(profile.error(), c.error);
        EXPECT_EQ(errorChanges.count(), 1);
        EXPECT_EQ(profile.patches().size(), c.patches);
        // Building from the prepared engine object fails with the patch-count error, even in the
        // case where two measured patches were offered, so none reached the engine.
        EXPECT_EQ(CVDiplayProfileObjectBuildProfile(profile.prepareProfileObject()), int(CV_ERR_PATCH_COUNT))
            << "the engine got no patches";
        // After a refused hand-over the CxF export contains no Targets text.
        EXPECT_TRUE(profile.cxf().toString().indexOf(QLatin1String("Targets")) < 0);
    }
}

// A new Profile starts with one reference; retain makes it 2. Release returns true while
// references remain and false for the last one, and the last release schedules the deletion
// instead of deleting at once.
TEST_F(ProfileObject, TheLastReleaseDeletesTheProfileThroughTheEventLoop)
{
    QPointer<Profile> profile = new Profile;
    EXPECT_EQ(profile->referenceCount(), 1);
    profile->retain();
    EXPECT_TRUE(profile->release());
    runDeferredDeletes();
    ASSERT_FALSE(profile.isNull());
    EXPECT_FALSE(profile->release());
    EXPECT_FALSE(profile.isNull()) << "deleted later, not at once";
    runDeferredDeletes();
    EXPECT_TRUE(profile.isNull());
}

// Each removeFile call releases one reference whether or not the file still exists: after retain
// the count is 2, the first call drops it to 1 and the second to 0, after which the deferred
// delete destroys the object.
TEST_F(ProfileObject, ACachedProfileRemovesItsFileAndReleasesItsReference)
{
    const QString file = folder + QStringLiteral("beforeProfile.icm");
    TestFiles::write(file, "before");
    QPointer<CachedProfile> cached = new CachedProfile;
    cached->setPath(file);
    cached->retain();
    EXPECT_TRUE(cached->removeFile());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(cached->removeFile()) << "a file already gone is no failure";
    runDeferredDeletes();
    EXPECT_TRUE(cached.isNull());
}

TEST_F(ProfileObject, CxfDataGoesToAFileAndComesBack)
{
    Profile profile;
    // measureAndBuild reports success with a positive number; the test goes no further otherwise.
    ASSERT_GT(SimulatedProfiling::measureAndBuild(profile), 0);
    const QString document = profile.cxf().toString();
    ASSERT_FALSE(document.isEmpty());

    CxfIO written;
    // The document is parsed into a CxfIO first, and written from there to the file path set next.
    ASSERT_TRUE(written.readFromString(document));
    const QString file = folder + QStringLiteral("run.cxf");
    written.setFilePath(file);
    ASSERT_TRUE(written.write());

    CxfIO reread;
    reread.setFilePath(file);
    ASSERT_TRUE(reread.read());
    // content() holds the raw file text as read, and both objects serialize to the same string.
    EXPECT_EQ(reread.content(), QString::fromUtf8(TestFiles::contents(file)));
    EXPECT_EQ(reread.toString(), written.toString());

    CxfIO empty;
    // With neither a path nor content, read fails; so do malformed text, a missing file and a
    // destination inside a folder that does not exist.
    EXPECT_FALSE(empty.read()) << "neither a file nor a content";
    EXPECT_FALSE(empty.readFromString(QStringLiteral("<not a CxF3 document")));
    EXPECT_FALSE(empty.readFromFile(folder + QStringLiteral("missing.cxf")));
    EXPECT_FALSE(written.writeToFile(folder + QStringLiteral("missing folder/run.cxf")));
}

TEST_F(ProfileObject, PatchInfoTravelsAsAMetaType)
{
    const PatchInfo empty;
    // A default PatchInfo has an invalid color and an unmeasured measurement.
    EXPECT_FALSE(empty.color.isValid());
    EXPECT_FALSE(empty.measurement.isMeasured());
    EXPECT_EQ(QMetaType::type("PatchInfo"), qMetaTypeId<PatchInfo>());
    EXPECT_NE(QMetaType::type("QList<PatchInfo>"), int(QMetaType::UnknownType));
    EXPECT_NE(QMetaType::type("PatchMeasurementData"), int(QMetaType::UnknownType));

    PatchInfo shown{QColor(10, 20, 30)};
    shown.measurement.X = 1.5;
    // Round trip through a QVariant holding a list, which works only because the list type is
    // registered; value(0) takes the first element.
    const PatchInfo back = QVariant::fromValue(QList<PatchInfo>{shown}).value<QList<PatchInfo>>().value(0);
    EXPECT_EQ(back.color, QColor(10, 20, 30));
    EXPECT_EQ(back.measurement, shown.measurement);
}

TEST_F(ProfileObject, EngineStringsAndMapsKeepTheirText)
{
    // The text mixes an accented letter, a quote, an en dash and a character outside the Basic
    // Multilingual Plane, so a lossy conversion would show.
    const QString text = QStringLiteral("Écran 24\" – \U0001F5A5 DISPLAY/1");
    const EngineString string(toEngineString(text));
    EXPECT_EQ(fromEngineString(string.get()), text);
    // A null engine string converts to a null QString.
    EXPECT_EQ(fromEngineString(nullptr), QString());

    CVNameValueMapRef map = CVNameValueMapCreate(nullptr);
    QString errorText;
    // toNameValueMap fills an existing map and leaves errorText empty on success.
    EXPECT_TRUE(
        toNameValueMap({{QStringLiteral("b"), text}, {QStringLiteral("a"), QStringLiteral("1")}}, map, errorText));
    EXPECT_EQ(mapValue(map, "b"), text);
    EXPECT_TRUE(errorText.isEmpty());
    CVNameValueMapRelease(map);

    // With a null map no entry can be stored. The QMap keeps its keys sorted, so y comes before z,
    // and the error text names y.
    EXPECT_FALSE(
        toNameValueMap({{QStringLiteral("z"), QString()}, {QStringLiteral("y"), QString()}}, nullptr, errorText));
    EXPECT_EQ(errorText, QStringLiteral("Error converting QMap entry to CVnameValueMap entry. key: y"));
}

TEST_F(ProfileObject, TheQmlWritesThePathAndReadsTheError)
{
    const QString file = folder + QStringLiteral("qml.icm");
    TestFiles::write(file, "profile bytes");
    // Registration must come before the component compiles its import of the module.
    registerQmlTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The empty URL makes this an inline source; the seenError binding follows the error property.
    component.setData("import QtQml 2.12\nimport com.calvora.qml 1.0\n"
                      "Profile { property int seenError: error }",
                      QUrl());
    // create returns null when the source fails, and errorString then says why; the unique_ptr
    // owns the object.
    std::unique_ptr<QObject> created(component.create());
    ASSERT_TRUE(created) << component.errorString().toStdString();
    auto* profile = qobject_cast<Profile*>(created.get());
    ASSERT_NE(profile, nullptr);
    // Writing through the property system reaches the same path setter as the C++ calls above.
    created->setProperty("path", file);
    EXPECT_EQ(profile->path(), file);
    created->setProperty("path", folder + QStringLiteral("missing folder/qml.icm"));
    // The binding shows ErrorCopy only if the error property notifies its change after the failed
    // copy.
    EXPECT_EQ(created->property("seenError").toInt(), int(Profile::ErrorCopy));
}

} // namespace
