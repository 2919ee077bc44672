#include "BrumoSettings.h"

#include "ProductVariant.h"

namespace {

const char* const kGammaTexts[] = {"Gamma_18", "Gamma_20", "Gamma_22", "Gamma_sRGB"};

} // namespace

BrumoSettings::BrumoSettings()
    : store(QSettings::NativeFormat, QSettings::UserScope, ProductVariant::organisationName(), QString())
{
    writeDefaults();
}

void BrumoSettings::writeDefaults()
{
    const auto writeMissing = [this](const char* key, const QVariant& startValue) {
        if (!store.contains(QLatin1String(key)))
            store.setValue(QLatin1String(key), startValue);
    };
    writeMissing("DeltaEBetweenPatches", 111);
    writeMissing("DeltaEVerificationPrint", 3);
    writeMissing("DeltaEVerificationDisplay", 1);
    writeMissing("DeltaEDisplay", 2);
    writeMissing("DeltaEProjectorAlignment", 3);
    writeMissing("MinProjectorWhitePointLigthness", 60);
    if (!store.contains(QStringLiteral("Gamma")))
        normaliseGamma();
    writeMissing("ShowWelcomeScreenOnStartUp", true);
    writeMissing("PerformDDCChecking", true);
    writeMissing("BuildVersion2PrinterProfile", false);
    writeMissing("EnableTargetLuminosity", true);
    writeMissing("BuildVersion2DisplayProfile", true);
    writeMissing("settleTime", 100);
    writeMissing("contrastRatioForProjector", 40.0);
    store.sync();
}

QVariant BrumoSettings::value(const char* key, const QVariant& defaultValue) const
{
    return store.value(QLatin1String(key), defaultValue);
}

bool BrumoSettings::boolValue(const QString& key, bool defaultValue) const
{
    return store.value(key, defaultValue).toBool();
}

void BrumoSettings::setBoolValue(const QString& key, bool value)
{
    store.setValue(key, value ? 1 : 0);
}

bool BrumoSettings::ignoreNoDevice() const
{
    return value("IgnoreNoDevice", false).toBool();
}

bool BrumoSettings::ignoreNoTALX2Device() const
{
    return value("IgnoreNoTALX2Device", false).toBool();
}

bool BrumoSettings::talx2DemoMode() const
{
    return value("TALX2DemoMode", false).toBool();
}

bool BrumoSettings::skipDataGeneration() const
{
    return value("SkipDataGeneration", false).toBool();
}

bool BrumoSettings::allowCmykPrinterProfiling() const
{
    return value("AllowCmykPrinterProfiling", false).toBool();
}

int BrumoSettings::deltaEBetweenPatches() const
{
    return value("DeltaEBetweenPatches", 111).toInt();
}

int BrumoSettings::deltaEVerificationPrint() const
{
    return value("DeltaEVerificationPrint", 3).toInt();
}

int BrumoSettings::deltaEVerificationDisplay() const
{
    return value("DeltaEVerificationDisplay", 1).toInt();
}

int BrumoSettings::deltaEDisplay() const
{
    return value("DeltaEDisplay", 2).toInt();
}

int BrumoSettings::deltaEProjectorAlignment() const
{
    return value("DeltaEProjectorAlignment", 3).toInt();
}

int BrumoSettings::minProjectorWhitePointLightness() const
{
    return value("MinProjectorWhitePointLigthness", 60).toInt();
}

QString BrumoSettings::serverHost() const
{
    return value("ServerHost", QString()).toString();
}

bool BrumoSettings::useBrumoDevice() const
{
    return value("UseBrumoDevice", true).toBool();
}

bool BrumoSettings::allowProjectorProfiling() const
{
    return value("AllowProjectorProfiling", false).toBool();
}

bool BrumoSettings::huemaroPhoto() const
{
    return value("HuemaroPhoto", false).toBool();
}

bool BrumoSettings::buildVersion2PrinterProfile() const
{
    return value("BuildVersion2PrinterProfile", false).toBool();
}

void BrumoSettings::setBuildVersion2PrinterProfile(bool value)
{
    store.setValue(QStringLiteral("BuildVersion2PrinterProfile"), value);
}

bool BrumoSettings::buildVersion2DisplayProfile() const
{
    return value("BuildVersion2DisplayProfile", false).toBool();
}

void BrumoSettings::setBuildVersion2DisplayProfile(bool value)
{
    store.setValue(QStringLiteral("BuildVersion2DisplayProfile"), value);
}

void BrumoSettings::setGamma(int code)
{
    if (code >= 1 && code <= 4)
        store.setValue(QStringLiteral("Gamma"), QLatin1String(kGammaTexts[code - 1]));
}

int BrumoSettings::gamma() const
{
    // The store may hold the bare numbers 1.8 and 2.2 from older versions.
    const double number = value("Gamma", QVariant()).toDouble();
    if (number == 1.8)
        return 1;
    if (number == 2.2)
        return 3;
    const QString text = value("Gamma", QStringLiteral("Gamma_22")).toString();
    for (int code : {1, 2, 4})
        if (text == QLatin1String(kGammaTexts[code - 1]))
            return code;
    return 3;
}

double BrumoSettings::deltaForTestPuckOnScreen() const
{
    return value("DeltaForTestPuckOnScreen", 5.0).toDouble();
}

void BrumoSettings::setEnableTargetLuminosity(bool value)
{
    store.setValue(QStringLiteral("EnableTargetLuminosity"), value);
}

bool BrumoSettings::enableTargetLuminosity() const
{
    return value("EnableTargetLuminosity", true).toBool();
}

QString BrumoSettings::updateUrl() const
{
    return value("updateURL", QString()).toString();
}

int BrumoSettings::normaliseGamma()
{
    const int code = gamma();
    if (code == 1 || code == 3)
        return code;
    store.setValue(QStringLiteral("Gamma"), QStringLiteral("Gamma_22"));
    return 3;
}

QString BrumoSettings::calibrationMatrixUrl() const
{
    return value("CalibrationMatrixURL", QString()).toString();
}

bool BrumoSettings::calibrationMatrixDownloaded() const
{
    return value("CalibrationMatrixDownloaded", false).toBool();
}

void BrumoSettings::setCalibrationMatrixDownloaded(bool value)
{
    store.setValue(QStringLiteral("CalibrationMatrixDownloaded"), value);
}

int BrumoSettings::settleTime() const
{
    return value("settleTime", 100).toInt();
}

double BrumoSettings::contrastRatioForProjector() const
{
    return value("contrastRatioForProjector", 40.0).toDouble();
}

BrumoSettings* settingsInstance()
{
    static BrumoSettings* const instance = new BrumoSettings;
    return instance;
}
