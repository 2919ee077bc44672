/*
 * A settings service over one QSettings store, whose keys are described by a table of Key
 * constants giving each name and its fallback. Each typed getter reads through read(), which
 * answers the fallback for a missing key, then converts the QVariant; setters write through
 * write(). The constructor fills in start values for a fixed set of keys and syncs, and
 * settingsInstance shares one object for the whole process. Gamma is kept as one of four names,
 * and older bare numbers are mapped to codes on reading.
 */
#include "Common/BrumoSettings.h"

#include "Common/ProductVariant.h"

inline namespace HuemaroTray {

namespace {

// Indexed by gamma code minus one: code 1 is index 0 and code 4 is index 3.
const char* const kGammaTexts[] = {"Gamma_18", "Gamma_20", "Gamma_22", "Gamma_sRGB"};

// A key of the store and what a read gives when the store lacks it; the keys
// that the store starts with start at that value too.
struct Key {
    const char* name;
    // Also the value that writeDefaults stores for the keys in its list, so its type is the type
    // first written, e.g. a double for 5.0 or 40.0.
    QVariant fallback;
};

const Key kIgnoreNoDevice{"IgnoreNoDevice", false};
const Key kIgnoreNoTALX2Device{"IgnoreNoTALX2Device", false};
const Key kTALX2DemoMode{"TALX2DemoMode", false};
const Key kSkipDataGeneration{"SkipDataGeneration", false};
const Key kAllowCmykPrinterProfiling{"AllowCmykPrinterProfiling", false};
const Key kDeltaEBetweenPatches{"DeltaEBetweenPatches", 111};
const Key kDeltaEVerificationPrint{"DeltaEVerificationPrint", 3};
const Key kDeltaEVerificationDisplay{"DeltaEVerificationDisplay", 1};
const Key kDeltaEDisplay{"DeltaEDisplay", 2};
const Key kDeltaEProjectorAlignment{"DeltaEProjectorAlignment", 3};
// The stored key string must stay exactly as written: a read under any other spelling misses
// values already stored and answers the fallback.
const Key kMinProjectorWhitePointLightness{"MinProjectorWhitePointLigthness", 60};
const Key kServerHost{"ServerHost", QString()};
const Key kUseBrumoDevice{"UseBrumoDevice", true};
const Key kAllowProjectorProfiling{"AllowProjectorProfiling", false};
const Key kHuemaroPhoto{"HuemaroPhoto", false};
const Key kBuildVersion2PrinterProfile{"BuildVersion2PrinterProfile", false};
const Key kBuildVersion2DisplayProfile{"BuildVersion2DisplayProfile", false};
// Index 2, the name that setGamma writes for code 3 and that gamma() maps back to 3.
const Key kGamma{"Gamma", QLatin1String(kGammaTexts[2])};
const Key kDeltaForTestPuckOnScreen{"DeltaForTestPuckOnScreen", 5.0};
const Key kEnableTargetLuminosity{"EnableTargetLuminosity", true};
const Key kUpdateUrl{"updateURL", QString()};
const Key kCalibrationMatrixUrl{"CalibrationMatrixURL", QString()};
const Key kCalibrationMatrixDownloaded{"CalibrationMatrixDownloaded", false};
const Key kSettleTime{"settleTime", 100};
const Key kContrastRatioForProjector{"contrastRatioForProjector", 40.0};
// Only written at the start, for the calibration program.
const Key kShowWelcomeScreenOnStartUp{"ShowWelcomeScreenOnStartUp", true};
const Key kPerformDDCChecking{"PerformDDCChecking", true};

QVariant read(const QSettings& store, const Key& key)
{
    // A missing key answers the fallback; for a present key, the conversion in each getter decides
    // the result.
    return store.value(QLatin1String(key.name), key.fallback);
}

void write(QSettings& store, const Key& key, const QVariant& value)
{
    store.setValue(QLatin1String(key.name), value);
}

} // namespace

BrumoSettings::BrumoSettings()
    : store(QSettings::NativeFormat, QSettings::UserScope, ProductVariant::organisationName(), QString())
{
    writeDefaults();
}

void BrumoSettings::writeDefaults()
{
    const auto writeMissing = [this](const Key& key, const QVariant& startValue) {
        // Only absent keys are written, so values already stored survive every start.
        if (!store.contains(QLatin1String(key.name)))
            write(store, key, startValue);
    };
    for (const Key* key : {&kDeltaEBetweenPatches, &kDeltaEVerificationPrint, &kDeltaEVerificationDisplay,
                           &kDeltaEDisplay, &kDeltaEProjectorAlignment, &kMinProjectorWhitePointLightness,
                           &kShowWelcomeScreenOnStartUp, &kPerformDDCChecking, &kBuildVersion2PrinterProfile,
                           &kEnableTargetLuminosity, &kSettleTime, &kContrastRatioForProjector})
        writeMissing(*key, key->fallback);
    // Starts on, though a read of a store without it answers off.
    writeMissing(kBuildVersion2DisplayProfile, true);
    if (!store.contains(QLatin1String(kGamma.name)))
        normaliseGamma();
    // Flushes the writes to permanent storage at once, instead of waiting for QSettings' later
    // automatic write.
    store.sync();
}

bool BrumoSettings::boolValue(const QString& key, bool defaultValue) const
{
    // toBool turns the 0 or 1 stored by setBoolValue back into false or true.
    return store.value(key, defaultValue).toBool();
}

void BrumoSettings::setBoolValue(const QString& key, bool value)
{
    store.setValue(key, value ? 1 : 0);
}

bool BrumoSettings::ignoreNoDevice() const
{
    return read(store, kIgnoreNoDevice).toBool();
}

bool BrumoSettings::ignoreNoTALX2Device() const
{
    return read(store, kIgnoreNoTALX2Device).toBool();
}

bool BrumoSettings::talx2DemoMode() const
{
    return read(store, kTALX2DemoMode).toBool();
}

bool BrumoSettings::skipDataGeneration() const
{
    return read(store, kSkipDataGeneration).toBool();
}

bool BrumoSettings::allowCmykPrinterProfiling() const
{
    return read(store, kAllowCmykPrinterProfiling).toBool();
}

int BrumoSettings::deltaEBetweenPatches() const
{
    // Example: a store without the key gives 111, which writeDefaults also stores at start because
    // the key is in its list.
    return read(store, kDeltaEBetweenPatches).toInt();
}

int BrumoSettings::deltaEVerificationPrint() const
{
    return read(store, kDeltaEVerificationPrint).toInt();
}

int BrumoSettings::deltaEVerificationDisplay() const
{
    return read(store, kDeltaEVerificationDisplay).toInt();
}

int BrumoSettings::deltaEDisplay() const
{
    return read(store, kDeltaEDisplay).toInt();
}

int BrumoSettings::deltaEProjectorAlignment() const
{
    return read(store, kDeltaEProjectorAlignment).toInt();
}

int BrumoSettings::minProjectorWhitePointLightness() const
{
    return read(store, kMinProjectorWhitePointLightness).toInt();
}

QString BrumoSettings::serverHost() const
{
    return read(store, kServerHost).toString();
}

bool BrumoSettings::useBrumoDevice() const
{
    return read(store, kUseBrumoDevice).toBool();
}

bool BrumoSettings::allowProjectorProfiling() const
{
    return read(store, kAllowProjectorProfiling).toBool();
}

bool BrumoSettings::huemaroPhoto() const
{
    return read(store, kHuemaroPhoto).toBool();
}

bool BrumoSettings::buildVersion2PrinterProfile() const
{
    return read(store, kBuildVersion2PrinterProfile).toBool();
}

void BrumoSettings::setBuildVersion2PrinterProfile(bool value)
{
    write(store, kBuildVersion2PrinterProfile, value);
}

bool BrumoSettings::buildVersion2DisplayProfile() const
{
    return read(store, kBuildVersion2DisplayProfile).toBool();
}

void BrumoSettings::setBuildVersion2DisplayProfile(bool value)
{
    write(store, kBuildVersion2DisplayProfile, value);
}

void BrumoSettings::setGamma(int code)
{
    // Codes outside 1 to 4 are ignored; e.g. 3 stores "Gamma_22".
    if (code >= 1 && code <= 4)
        write(store, kGamma, QLatin1String(kGammaTexts[code - 1]));
}

int BrumoSettings::gamma() const
{
    // The store may hold the bare numbers 1.8 and 2.2 from older versions.
    const QVariant stored = read(store, kGamma);
    // A name such as "Gamma_18" converts to 0, so only a bare number, or numeric text such as
    // "1.8", reaches the two checks below.
    const double number = stored.toDouble();
    if (number == 1.8)
        return 1;
    if (number == 2.2)
        return 3;
    const QString text = stored.toString();
    // Code 3 is skipped because every unmatched text, "Gamma_22" included, ends at the final
    // return 3.
    for (int code : {1, 2, 4})
        if (text == QLatin1String(kGammaTexts[code - 1]))
            return code;
    return 3;
}

double BrumoSettings::deltaForTestPuckOnScreen() const
{
    return read(store, kDeltaForTestPuckOnScreen).toDouble();
}

void BrumoSettings::setEnableTargetLuminosity(bool value)
{
    write(store, kEnableTargetLuminosity, value);
}

bool BrumoSettings::enableTargetLuminosity() const
{
    return read(store, kEnableTargetLuminosity).toBool();
}

QString BrumoSettings::updateUrl() const
{
    return read(store, kUpdateUrl).toString();
}

int BrumoSettings::normaliseGamma()
{
    // Example: "Gamma_20" gives code 2, is overwritten with the fallback name and 3 is returned; a
    // stored 1.8 gives code 1 and is left as the bare number.
    const int code = gamma();
    if (code == 1 || code == 3)
        return code;
    write(store, kGamma, kGamma.fallback);
    return 3;
}

QString BrumoSettings::calibrationMatrixUrl() const
{
    return read(store, kCalibrationMatrixUrl).toString();
}

bool BrumoSettings::calibrationMatrixDownloaded() const
{
    return read(store, kCalibrationMatrixDownloaded).toBool();
}

void BrumoSettings::setCalibrationMatrixDownloaded(bool value)
{
    write(store, kCalibrationMatrixDownloaded, value);
}

int BrumoSettings::settleTime() const
{
    return read(store, kSettleTime).toInt();
}

double BrumoSettings::contrastRatioForProjector() const
{
    return read(store, kContrastRatioForProjector).toDouble();
}

BrumoSettings* settingsInstance()
{
    // Made on the first call, which also writes the defaults and syncs; never deleted.
    static BrumoSettings* const instance = new BrumoSettings;
    return instance;
}

} // namespace HuemaroTray
