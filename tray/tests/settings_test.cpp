// The tray's settings service over a real, organisation-wide settings file.
#include "Common/BrumoSettings.h"
#include "TestApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Tests the tray's settings service against the real per-user settings file it uses, reached
// through one static QSettings handle that the tests read and write directly. SetUp empties and
// syncs that file before each test, so every service built in a test starts from an empty store
// and sees only what it writes itself. The tests check the defaults a first start writes, that a
// second start leaves the file unchanged byte for byte, how gamma codes are read and normalised,
// how booleans and unwritten keys read back, and that the shared instance is made once.
QSettings& store()
{
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Calvora"), QString());
    // Syncing on every access reloads what the service wrote through its own QSettings objects, so
    // the checks see current values rather than this handle's cache.
    settings.sync();
    return settings;
}

QByteArray storeFileContents()
{
    QFile file(store().fileName());
    // An absent or unreadable file gives an empty array, and two such reads still compare equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TraySettings : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }
    void SetUp() override
    {
        // Clearing and then syncing writes the emptied store to disk, so the next service
        // constructed sees a first start.
        store().clear();
        store().sync();
    }
};

TEST_F(TraySettings, FirstStartWritesExactlyTheDefaultsAndASecondChangesNothing)
{
    BrumoSettings first;
    // The expected path shows that the service writes to the same organisation-level file the
    // store() handle reads.
    EXPECT_EQ(store().fileName(),
              QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/Calvora.conf"));
    const QStringList expectedKeys = {"BuildVersion2DisplayProfile",
                                      "BuildVersion2PrinterProfile",
                                      "DeltaEBetweenPatches",
                                      "DeltaEDisplay",
                                      "DeltaEProjectorAlignment",
                                      "DeltaEVerificationDisplay",
                                      "DeltaEVerificationPrint",
                                      "EnableTargetLuminosity",
                                      "MinProjectorWhitePointLigthness",
                                      "PerformDDCChecking",
                                      "ShowWelcomeScreenOnStartUp",
                                      "contrastRatioForProjector",
                                      "settleTime"};
    // allKeys promises no order, so the keys are sorted before the comparison. The expected list
    // is already in case-sensitive order, with capitals before lower case.
    QStringList keys = store().allKeys();
    keys.sort();
    EXPECT_EQ(keys, expectedKeys);
    const std::vector<std::pair<const char*, QVariant>> values = {
        {"DeltaEBetweenPatches", 111},          {"DeltaEVerificationPrint", 3},
        {"DeltaEVerificationDisplay", 1},       {"DeltaEDisplay", 2},
        {"DeltaEProjectorAlignment", 3},        {"MinProjectorWhitePointLigthness", 60},
        {"ShowWelcomeScreenOnStartUp", true},   {"PerformDDCChecking", true},
        {"BuildVersion2PrinterProfile", false}, {"EnableTargetLuminosity", true},
        {"BuildVersion2DisplayProfile", true},  {"settleTime", 100},
        {"contrastRatioForProjector", 40.0}};
    // Comparing as text lets ints, bools and the double 40.0 match whatever form the file gave
    // back; for example, 40.0 compares as "40".
    for (const auto& [key, value] : values)
        EXPECT_EQ(store().value(QLatin1String(key)).toString(), value.toString()) << key;

    // The bytes are captured after the first start. A second construction must rewrite nothing, so
    // the file must still match them exactly.
    const QByteArray afterFirst = storeFileContents();
    BrumoSettings second;
    EXPECT_EQ(storeFileContents(), afterFirst);
    // No Gamma key is written at start, and the code then reads as 3, the same code the gamma test
    // expects for a stored 2.2 or for unknown text.
    EXPECT_EQ(second.gamma(), 3);
}

TEST_F(TraySettings, StoredValuesSurviveARestart)
{
    // The value is written and synced before the service starts, as if left by an earlier run. The
    // service must read 5 and keep it rather than writing its start value of 2.
    store().setValue(QStringLiteral("DeltaEDisplay"), 5);
    store().sync();
    BrumoSettings settings;
    EXPECT_EQ(settings.deltaEDisplay(), 5);
    EXPECT_EQ(store().value(QStringLiteral("DeltaEDisplay")).toInt(), 5);
}

TEST_F(TraySettings, GammaCodesAndNormalisation)
{
    BrumoSettings settings;
    // Each case holds the stored value, gamma()'s code, normaliseGamma()'s result and the stored
    // text afterwards. For example, "Gamma_20" reads as code 2, normalises to 3 and is rewritten
    // as "Gamma_22", while numbers and unknown text are left as stored.
    struct Case {
        QVariant stored;
        int code;
        int normalised;
        QVariant storedAfter;
    };
    const std::vector<Case> cases = {
        {2.2, 3, 3, 2.2},
        {1.8, 1, 1, 1.8},
        {QStringLiteral("Gamma_18"), 1, 1, QStringLiteral("Gamma_18")},
        {QStringLiteral("Gamma_20"), 2, 3, QStringLiteral("Gamma_22")},
        {QStringLiteral("Gamma_sRGB"), 4, 3, QStringLiteral("Gamma_22")},
        {QStringLiteral("2.4"), 3, 3, QStringLiteral("2.4")},
        {QStringLiteral("nonsense"), 3, 3, QStringLiteral("nonsense")},
    };
    // One service object serves every case, so each read must come from the file as it is now, not
    // from a value taken at construction.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        store().setValue(QStringLiteral("Gamma"), c.stored);
        EXPECT_EQ(settings.gamma(), c.code);
        EXPECT_EQ(settings.normaliseGamma(), c.normalised);
        EXPECT_EQ(store().value(QStringLiteral("Gamma")).toString(), c.storedAfter.toString());
    }

    // Neither 5 nor 0 changes the stored text, while code 4 writes the text form "Gamma_sRGB".
    store().setValue(QStringLiteral("Gamma"), QStringLiteral("Gamma_20"));
    settings.setGamma(5);
    settings.setGamma(0);
    EXPECT_EQ(store().value(QStringLiteral("Gamma")).toString(), QStringLiteral("Gamma_20"));
    settings.setGamma(4);
    EXPECT_EQ(store().value(QStringLiteral("Gamma")).toString(), QStringLiteral("Gamma_sRGB"));
}

TEST_F(TraySettings, GenericBooleansAreStoredAsIntegers)
{
    BrumoSettings settings;
    // The switch is stored as the integer 1 or 0. The fallback given to boolValue is set opposite
    // each time, so only the stored value can pass the check.
    settings.setBoolValue(QStringLiteral("SomeSwitch"), true);
    EXPECT_EQ(store().value(QStringLiteral("SomeSwitch")).toString(), QStringLiteral("1"));
    EXPECT_TRUE(settings.boolValue(QStringLiteral("SomeSwitch"), false));
    settings.setBoolValue(QStringLiteral("SomeSwitch"), false);
    EXPECT_EQ(store().value(QStringLiteral("SomeSwitch")).toString(), QStringLiteral("0"));
    EXPECT_FALSE(settings.boolValue(QStringLiteral("SomeSwitch"), true));
}

TEST_F(TraySettings, ReadDefaultsOfKeysNotWrittenAtStart)
{
    BrumoSettings settings;
    // None of these keys is among the thirteen written at start, so each getter returns its own
    // read default.
    EXPECT_FALSE(settings.ignoreNoDevice());
    EXPECT_TRUE(settings.useBrumoDevice());
    EXPECT_EQ(settings.deltaForTestPuckOnScreen(), 5.0);
    EXPECT_TRUE(settings.serverHost().isEmpty());
    EXPECT_FALSE(settings.calibrationMatrixDownloaded());
    settings.setCalibrationMatrixDownloaded(true);
    EXPECT_TRUE(settings.calibrationMatrixDownloaded());

    // Its read default differs from the start value.
    store().remove(QStringLiteral("BuildVersion2DisplayProfile"));
    // With the key removed, the getter falls back to false, while a newly built service writes the
    // start value true again.
    EXPECT_FALSE(settings.buildVersion2DisplayProfile());
    BrumoSettings restarted;
    EXPECT_TRUE(restarted.buildVersion2DisplayProfile());

    // A value that does not convert reads as zero, not as the default.
    store().setValue(QStringLiteral("settleTime"), QStringLiteral("soon"));
    // The text "soon" fails the integer conversion and gives 0, even though the start value is
    // 100.
    EXPECT_EQ(settings.settleTime(), 0);
}

TEST_F(TraySettings, TheServiceIsMadeOnce)
{
    // Two calls must return the same pointer, and afterwards the store must hold the start value
    // 111 for DeltaEBetweenPatches.
    BrumoSettings* first = settingsInstance();
    EXPECT_EQ(settingsInstance(), first);
    EXPECT_EQ(store().value(QStringLiteral("DeltaEBetweenPatches")).toInt(), 111);
}

} // namespace
