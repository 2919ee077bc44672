// Colour conversions of measured patches: XYZ and spectra to Lab, spectra
// to XYZ and lux, XYZ to Yxy, device RGB or CMYK to Lab and back through ICC
// profiles (the engine's LittleCMS transforms) and an out-of-gamut test.
// Results go into PatchMeasurementData records, where -1.0 marks a value
// that is not set. Spectra have exactly 36 bands (380 nm to 730 nm).
#pragma once

#include "PatchMeasurementData.h"

#include <QColor>
#include <QList>
#include <QString>

inline namespace HuemaroTray {

class IColorTransform {
public:
    virtual ~IColorTransform() = default;
    virtual bool xyzToLab(PatchMeasurementData& record) = 0;
    virtual bool xyzToLabWithWhite(PatchMeasurementData& record, const PatchMeasurementData& white) = 0;
    virtual int spectrumToLab(PatchMeasurementData& record, const PatchMeasurementData& white) = 0;
    virtual int spectrumToXyz(PatchMeasurementData& record) = 0;
    virtual double luxFromSpectrum(const QList<double>& spectrum) = 0;
    virtual bool spectrumToXyzAbsolute(PatchMeasurementData& record) = 0;
    virtual bool spectrumToLabAbsolute(PatchMeasurementData& record) = 0;
    virtual bool xyzToYxy(PatchMeasurementData& record) = 0;
    virtual bool whitePointChromaticity(int kind, double& x, double& y) = 0;
    virtual PatchMeasurementData rgbToLab(const QColor& color) = 0;
    virtual PatchMeasurementData cmykToLab(const QColor& color) = 0;
    virtual QColor labToRgb(double L, double a, double b, const QString& profilePath) = 0;
    virtual QColor labToCmyk(double L, double a, double b, const QString& profilePath) = 0;
    virtual PatchMeasurementData rgbToLabWithProfile(const QColor& color, const QString& profilePath) = 0;
    virtual PatchMeasurementData cmykToLabWithProfile(const QColor& color, const QString& profilePath) = 0;
    virtual bool isOutOfGamut(double L, double a, double b, const QString& profilePath, bool rgb) = 0;
};

class ColorTransform : public IColorTransform {
public:
    // The difference, in CIEDE2000, from which a colour counts as out of gamut.
    static constexpr double kOutOfGamutDeltaE = 4.0;

    // Through the engine's D50 Lab.
    bool xyzToLab(PatchMeasurementData& record) override;
    // Against the white record's XYZ.
    bool xyzToLabWithWhite(PatchMeasurementData& record, const PatchMeasurementData& white) override;
    // 0, or the engine's code; a spectrum of another length than 36 is refused.
    int spectrumToLab(PatchMeasurementData& record, const PatchMeasurementData& white) override;
    int spectrumToXyz(PatchMeasurementData& record) override;
    // -1.0 for a spectrum of another length than 36 (also an empty one).
    double luxFromSpectrum(const QList<double>& spectrum) override;
    bool spectrumToXyzAbsolute(PatchMeasurementData& record) override;
    bool spectrumToLabAbsolute(PatchMeasurementData& record) override;
    // False for a record without XYZ.
    bool xyzToYxy(PatchMeasurementData& record) override;
    // 1 native (-1, -1), 2 D50, 3 D55, 4 D65; false for any other kind.
    bool whitePointChromaticity(int kind, double& x, double& y) override;
    // Through the shipped sRGB and CMYK profiles.
    PatchMeasurementData rgbToLab(const QColor& color) override;
    PatchMeasurementData cmykToLab(const QColor& color) override;
    // Invalid when no transform can be made.
    QColor labToRgb(double L, double a, double b, const QString& profilePath) override;
    QColor labToCmyk(double L, double a, double b, const QString& profilePath) override;
    PatchMeasurementData rgbToLabWithProfile(const QColor& color, const QString& profilePath) override;
    PatchMeasurementData cmykToLabWithProfile(const QColor& color, const QString& profilePath) override;
    // The round trip through the device differs by kOutOfGamutDeltaE or more.
    bool isOutOfGamut(double L, double a, double b, const QString& profilePath, bool rgb) override;

private:
    QColor labToDevice(double L, double a, double b, const QString& profilePath, bool rgb);
    PatchMeasurementData deviceToLab(const QColor& color, const QString& profilePath, bool rgb);
};

} // namespace HuemaroTray
