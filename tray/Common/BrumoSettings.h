// The tray's settings service over the organisation-wide store of "Calvora"
// (no application part), named explicitly. Made on first use, when it writes
// the defaults of the keys that the store lacks.
#pragma once

#include <QSettings>
#include <QString>

inline namespace HuemaroTray {

class IBrumoSettings {
public:
    virtual ~IBrumoSettings() = default;
    virtual bool boolValue(const QString& key, bool defaultValue) const = 0;
    // Stored as the integer 0 or 1.
    virtual void setBoolValue(const QString& key, bool value) = 0;
    virtual bool ignoreNoDevice() const = 0;
    virtual bool ignoreNoTALX2Device() const = 0;
    virtual bool talx2DemoMode() const = 0;
    virtual bool skipDataGeneration() const = 0;
    virtual bool allowCmykPrinterProfiling() const = 0;
    virtual int deltaEBetweenPatches() const = 0;
    virtual int deltaEVerificationPrint() const = 0;
    virtual int deltaEVerificationDisplay() const = 0;
    virtual int deltaEDisplay() const = 0;
    virtual int deltaEProjectorAlignment() const = 0;
    virtual int minProjectorWhitePointLightness() const = 0;
    virtual QString serverHost() const = 0;
    virtual bool useBrumoDevice() const = 0;
    virtual bool allowProjectorProfiling() const = 0;
    virtual bool huemaroPhoto() const = 0;
    virtual bool buildVersion2PrinterProfile() const = 0;
    virtual void setBuildVersion2PrinterProfile(bool value) = 0;
    virtual bool buildVersion2DisplayProfile() const = 0;
    virtual void setBuildVersion2DisplayProfile(bool value) = 0;
    // Codes 1 "Gamma_18", 2 "Gamma_20", 3 "Gamma_22", 4 "Gamma_sRGB"; any
    // other code stores nothing.
    virtual void setGamma(int code) = 0;
    virtual int gamma() const = 0;
    virtual double deltaForTestPuckOnScreen() const = 0;
    virtual void setEnableTargetLuminosity(bool value) = 0;
    virtual bool enableTargetLuminosity() const = 0;
    virtual QString updateUrl() const = 0;
    // Keeps codes 1 and 3; every other gamma is stored as "Gamma_22".
    virtual int normaliseGamma() = 0;
    virtual QString calibrationMatrixUrl() const = 0;
    virtual bool calibrationMatrixDownloaded() const = 0;
    virtual void setCalibrationMatrixDownloaded(bool value) = 0;
    virtual int settleTime() const = 0;
};

class BrumoSettings : public IBrumoSettings {
public:
    BrumoSettings();

    bool boolValue(const QString& key, bool defaultValue) const override;
    void setBoolValue(const QString& key, bool value) override;
    bool ignoreNoDevice() const override;
    bool ignoreNoTALX2Device() const override;
    bool talx2DemoMode() const override;
    bool skipDataGeneration() const override;
    bool allowCmykPrinterProfiling() const override;
    int deltaEBetweenPatches() const override;
    int deltaEVerificationPrint() const override;
    int deltaEVerificationDisplay() const override;
    int deltaEDisplay() const override;
    int deltaEProjectorAlignment() const override;
    int minProjectorWhitePointLightness() const override;
    QString serverHost() const override;
    bool useBrumoDevice() const override;
    bool allowProjectorProfiling() const override;
    bool huemaroPhoto() const override;
    bool buildVersion2PrinterProfile() const override;
    void setBuildVersion2PrinterProfile(bool value) override;
    bool buildVersion2DisplayProfile() const override;
    void setBuildVersion2DisplayProfile(bool value) override;
    void setGamma(int code) override;
    int gamma() const override;
    double deltaForTestPuckOnScreen() const override;
    void setEnableTargetLuminosity(bool value) override;
    bool enableTargetLuminosity() const override;
    QString updateUrl() const override;
    int normaliseGamma() override;
    QString calibrationMatrixUrl() const override;
    bool calibrationMatrixDownloaded() const override;
    void setCalibrationMatrixDownloaded(bool value) override;
    int settleTime() const override;
    double contrastRatioForProjector() const;

    // Makes the store hold every key's start value, leaving present keys alone.
    void writeDefaults();

private:
    mutable QSettings store;
};

// The process-wide service, made (and its defaults written) on the first call.
BrumoSettings* settingsInstance();

} // namespace HuemaroTray
