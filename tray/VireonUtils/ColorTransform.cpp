/*
 * Converts patch measurements and colours between XYZ, Lab, Yxy, spectra, RGB and CMYK, mostly
 * through the colour engine's handle-based calls and partly through the nxo routines. Each engine
 * colour, profile and transform is held in a unique_ptr with a release deleter, so every early
 * return frees whatever was made so far. Failures travel as null handles: newColor and transformed
 * return null on any engine error, and later steps test for null rather than for error codes.
 * Device conversions pair a device profile with the shipped Lab profile, and the gamut check runs
 * a Lab value through the device and back.
 */
#include "VireonUtils/ColorTransform.h"

#include "Common/EngineText.h"
#include "LogLine.h"
#include "Common/Logger.h"
#include "VireonUtils/ShippedProfiles.h"

#include "colour/NxoColorimetricHub.h"
#include "colour/NxoSpectral.h"

#include <QtGlobal>

#include <array>
#include <cmath>
#include <memory>

inline namespace HuemaroTray {

namespace {

// Every spectral call needs exactly this many bands; bandsOf rejects any other length, so a 35- or
// 37-value spectrum fails before reaching the engine.
constexpr int kSpectrumBands = 36;
// The engine's rendering intent for the profile-pair transforms: relative colorimetric.
constexpr int kRelativeColorimetric = 1;

// Hands an engine colour back to the engine; unique_ptr calls it only for a non-null handle.
struct ColorRelease {
    void operator()(CVColorRef color) const { CVColorRelease(color); }
};
using EngineColor = std::unique_ptr<CVColor, ColorRelease>;

struct TransformRelease {
    void operator()(CVTransformRef transform) const { CVTransformRelease(transform); }
};
using EngineTransform = std::unique_ptr<CVTransform, TransformRelease>;

// Looks the display logger up by its file name on every call instead of keeping it.
Logger* displayLog()
{
    return Logger::getLogger(QLatin1String(kDisplayLoggerFileName));
}

// Copies the values into a vector so the engine gets a contiguous pointer and a count, 3 for XYZ
// or Lab and 4 for CMYK; on an engine error any handle it returned is released and null comes
// back.
EngineColor newColor(std::initializer_list<double> values, int kind)
{
    const std::vector<double> coordinates(values);
    int error = 0;
    EngineColor color(CVColorCreate(coordinates.data(), int(coordinates.size()), kind, &error));
    return error == 0 ? std::move(color) : nullptr;
}

// The colour's coordinates; false when the engine cannot give them.
template <size_t N>
bool coordinatesOf(CVColorRef color, std::array<double, N>& values)
{
    // A null colour left by an earlier failed step counts as failure without calling the engine.
    if (!color)
        return false;
    int error = 0;
    CVColorGetCoordinates(color, values.data(), int(N), &error);
    return error == 0;
}

// The 36 bands, or false for a spectrum of any other length.
bool bandsOf(const QList<double>& spectrum, std::array<double, kSpectrumBands>& bands)
{
    if (spectrum.size() != kSpectrumBands)
        return false;
    std::copy(spectrum.cbegin(), spectrum.cend(), bands.begin());
    return true;
}

// Both profiles are opened before either is checked, so when one fails the other is still released
// on return; any profile or transform error gives null.
EngineTransform createTransform(const QString& sourcePath, const QString& destinationPath)
{
    const EngineText source(toEngineText(sourcePath));
    const EngineText destination(toEngineText(destinationPath));
    int sourceError = 0;
    int destinationError = 0;
    const EngineProfile sourceProfile(CVProfileFromPathCreate(source.get(), &sourceError));
    const EngineProfile destinationProfile(CVProfileFromPathCreate(destination.get(), &destinationError));
    if (!sourceProfile || !destinationProfile || sourceError != 0 || destinationError != 0)
        return nullptr;
    int error = 0;
    EngineTransform transform(
        CVTransformCreate(sourceProfile.get(), destinationProfile.get(), kRelativeColorimetric, &error));
    return error == 0 ? std::move(transform) : nullptr;
}

// A transform between the shipped Lab profile and a device profile, from Lab
// or to it; logged when the engine cannot make it.
EngineTransform transformWithLab(const QString& profilePath, bool fromLab)
{
    const QString labPath = ShippedProfiles::labProfilePath();
    EngineTransform transform = fromLab ? createTransform(labPath, profilePath) : createTransform(profilePath, labPath);
    // Both directions log the Lab path first and the device path second, whichever one was the
    // source.
    if (!transform)
        displayLog()->error(HUEMARO_SOURCE_POSITION,
                            QStringLiteral("Error getting the handle for Lab profile: %1 and device profile: %2")
                                .arg(labPath, profilePath));
    return transform;
}

// A null input returns null, so a failed newColor nested in the call simply yields no result.
EngineColor transformed(CVTransformRef transform, CVColorRef color)
{
    if (!color)
        return nullptr;
    int error = 0;
    EngineColor result(CVTransformColor(transform, color, &error));
    return error == 0 ? std::move(result) : nullptr;
}

// The coordinates of a colour the engine converted: its error, or
// CV_ERR_INTERNAL when the result has no coordinates.
int convertedCoordinates(const EngineColor& converted, int error, std::array<double, 3>& values)
{
    if (error != 0)
        return error;
    return coordinatesOf(converted.get(), values) ? 0 : CV_ERR_INTERNAL;
}

void setLab(PatchMeasurementData& record, const double* lab)
{
    record.L = lab[0];
    record.a = lab[1];
    record.b = lab[2];
}

void setXyz(PatchMeasurementData& record, const double* xyz)
{
    record.X = xyz[0];
    record.Y = xyz[1];
    record.Z = xyz[2];
}

} // namespace

bool ColorTransform::xyzToLab(PatchMeasurementData& record)
{
    // The record changes only when the whole conversion succeeds; any failure returns false and
    // leaves L, a and b as they were.
    const EngineColor xyz = newColor({record.X, record.Y, record.Z}, CV_COLORSPACE_XYZ);
    if (!xyz)
        return false;
    int error = 0;
    const EngineColor lab(CVConvertColor(xyz.get(), CV_COLORSPACE_LAB, &error));
    std::array<double, 3> values{};
    if (convertedCoordinates(lab, error, values) != 0)
        return false;
    setLab(record, values.data());
    return true;
}

bool ColorTransform::xyzToLabWithWhite(PatchMeasurementData& record, const PatchMeasurementData& white)
{
    // Uses the white's X, Y and Z as given, unlike spectrumToLab, which scales them by one
    // hundredth; success is reported unconditionally.
    double lab[3];
    nxoXYZToLab(record.X, record.Y, record.Z, lab, white.X, white.Y, white.Z);
    setLab(record, lab);
    return true;
}

int ColorTransform::spectrumToLab(PatchMeasurementData& record, const PatchMeasurementData& white)
{
    std::array<double, kSpectrumBands> bands{};
    if (!bandsOf(record.spectrum, bands))
        return CV_ERR_BAD_ARGUMENT;
    // The white is scaled down by 100 before the engine sees it, so X 95, Y 100 and Z 80 become
    // 0.95, 1.0 and 0.8.
    const EngineColor whiteXyz = newColor({white.X / 100.0, white.Y / 100.0, white.Z / 100.0}, CV_COLORSPACE_XYZ);
    if (!whiteXyz)
        return CV_ERR_BAD_ARGUMENT;
    int error = 0;
    const EngineColor lab(CVConvertSpectralToLab(bands.data(), 0, 0, kSpectrumBands, whiteXyz.get(), &error));
    std::array<double, 3> values{};
    // The engine's own error wins, a result with no coordinates becomes CV_ERR_INTERNAL, and Lab
    // is written only on a zero code.
    error = convertedCoordinates(lab, error, values);
    if (error == 0)
        setLab(record, values.data());
    return error;
}

// Returns the engine's error code, 0 on success, or CV_ERR_BAD_ARGUMENT for a spectrum that is not
// 36 bands long.
int ColorTransform::spectrumToXyz(PatchMeasurementData& record)
{
    std::array<double, kSpectrumBands> bands{};
    if (!bandsOf(record.spectrum, bands))
        return CV_ERR_BAD_ARGUMENT;
    int error = 0;
    const EngineColor xyz(CVConvertSpectralToXyz(bands.data(), 0, 0, kSpectrumBands, &error));
    std::array<double, 3> values{};
    error = convertedCoordinates(xyz, error, values);
    if (error == 0)
        setXyz(record, values.data());
    return error;
}

double ColorTransform::luxFromSpectrum(const QList<double>& spectrum)
{
    std::array<double, kSpectrumBands> bands{};
    // -1.0 marks both a wrong-length spectrum and an engine error, so a caller cannot tell the two
    // apart; only a successful engine value is divided by five.
    if (!bandsOf(spectrum, bands))
        return -1.0;
    int error = 0;
    const double lux = CVGetLUXFromSpectral(bands.data(), kSpectrumBands, &error);
    return error == 0 ? lux / 5.0 : -1.0;
}

bool ColorTransform::spectrumToXyzAbsolute(PatchMeasurementData& record)
{
    std::array<double, kSpectrumBands> bands{};
    double xyz[3];
    // A wrong length, or a nonzero result from the nxo routine, leaves the record unchanged.
    if (!bandsOf(record.spectrum, bands) || nxoSpectrumToAbsoluteXYZ(bands.data(), &nxoDefaultWeightSet, xyz) != 0)
        return false;
    setXyz(record, xyz);
    return true;
}

bool ColorTransform::spectrumToLabAbsolute(PatchMeasurementData& record)
{
    std::array<double, kSpectrumBands> bands{};
    double lab[3];
    if (!bandsOf(record.spectrum, bands)
        || nxoSpectrumToAbsoluteColor(bands.data(), &nxoDefaultWeightSet, nxoSigLab, lab) != 0)
        return false;
    setLab(record, lab);
    return true;
}

bool ColorTransform::xyzToYxy(PatchMeasurementData& record)
{
    // Needs XYZ already present, then writes luminance, x and y into the record in place.
    if (!record.hasXYZ())
        return false;
    nxoXYZToYxy(record.X, record.Y, record.Z, &record.luminance, &record.x, &record.y);
    return true;
}

bool ColorTransform::whitePointChromaticity(int kind, double& x, double& y)
{
    // Kind 1 sets both coordinates to -1.0 and still returns true; kinds 2 to 4 give fixed pairs,
    // and any other kind returns false with x and y untouched.
    switch (kind) {
    case 1:
        x = y = -1.0;
        return true;
    case 2:
        x = 0.3456;
        y = 0.3586;
        return true;
    case 3:
        x = 0.3325;
        y = 0.3476;
        return true;
    case 4:
        x = 0.3127;
        y = 0.3291;
        return true;
    default:
        return false;
    }
}

PatchMeasurementData ColorTransform::rgbToLab(const QColor& color)
{
    // Uses the shipped sRGB profile, whereas labToRgb and the WithProfile variants use the
    // caller's profile.
    return deviceToLab(color, ShippedProfiles::srgbProfilePath(), true);
}

PatchMeasurementData ColorTransform::cmykToLab(const QColor& color)
{
    return deviceToLab(color, ShippedProfiles::cmykProfilePath(), false);
}

QColor ColorTransform::labToRgb(double L, double a, double b, const QString& profilePath)
{
    return labToDevice(L, a, b, profilePath, true);
}

QColor ColorTransform::labToCmyk(double L, double a, double b, const QString& profilePath)
{
    return labToDevice(L, a, b, profilePath, false);
}

PatchMeasurementData ColorTransform::rgbToLabWithProfile(const QColor& color, const QString& profilePath)
{
    return deviceToLab(color, profilePath, true);
}

PatchMeasurementData ColorTransform::cmykToLabWithProfile(const QColor& color, const QString& profilePath)
{
    return deviceToLab(color, profilePath, false);
}

bool ColorTransform::isOutOfGamut(double L, double a, double b, const QString& profilePath, bool rgb)
{
    // Lab goes to the device and back, and the distance between the given and the returned Lab
    // decides; a colour the device reproduces exactly returns with difference 0 and counts as in
    // gamut.
    const PatchMeasurementData roundTrip = deviceToLab(labToDevice(L, a, b, profilePath, rgb), profilePath, rgb);
    const EngineColor given = newColor({L, a, b}, CV_COLORSPACE_LAB);
    const EngineColor back = newColor({roundTrip.L, roundTrip.a, roundTrip.b}, CV_COLORSPACE_LAB);
    // If either Lab colour cannot be built, or the distance call reports an error, the colour
    // counts as out of gamut.
    if (!given || !back)
        return true;
    int error = 0;
    const double difference = CVCalculateDeltaE2000(given.get(), back.get(), 1.0, 1.0, 1.0, &error);
    return error != 0 || difference >= kOutOfGamutDeltaE;
}

QColor ColorTransform::labToDevice(double L, double a, double b, const QString& profilePath, bool rgb)
{
    // True selects Lab to device; a failed transform, or a result with no coordinates, returns an
    // invalid QColor.
    const EngineTransform transform = transformWithLab(profilePath, true);
    if (!transform)
        return QColor();
    const EngineColor device = transformed(transform.get(), newColor({L, a, b}, CV_COLORSPACE_LAB).get());
    QColor color;
    if (rgb) {
        // The int cast truncates before clamping, so 255.7 gives 255, 256.2 gives 256 and then
        // 255, and -0.4 gives 0.
        std::array<double, 3> values{};
        // Transforms may step a little outside the device range.
        if (coordinatesOf(device.get(), values))
            color = QColor(qBound(0, int(values[0]), 255), qBound(0, int(values[1]), 255),
                           qBound(0, int(values[2]), 255), 255);
    } else {
        // The engine's CMYK is on a 0 to 100 scale; dividing by 100 and clamping maps 102 to 1.0
        // and 37.5 to 0.375.
        std::array<double, 4> values{};
        if (coordinatesOf(device.get(), values))
            color = QColor::fromCmykF(qBound(0.0, values[0] / 100.0, 1.0), qBound(0.0, values[1] / 100.0, 1.0),
                                      qBound(0.0, values[2] / 100.0, 1.0), qBound(0.0, values[3] / 100.0, 1.0), 1.0);
    }
    return color;
}

PatchMeasurementData ColorTransform::deviceToLab(const QColor& color, const QString& profilePath, bool rgb)
{
    PatchMeasurementData record;
    // False selects device to Lab; a failed transform returns the default-constructed record.
    const EngineTransform transform = transformWithLab(profilePath, false);
    if (!transform)
        return record;
    // RGB goes to the engine as 0 to 255 channel values and CMYK as percentages, the same scales
    // labToDevice reads back.
    const EngineColor device =
        rgb ? newColor({double(color.red()), double(color.green()), double(color.blue())}, CV_COLORSPACE_RGB)
            : newColor(
                {color.cyanF() * 100.0, color.magentaF() * 100.0, color.yellowF() * 100.0, color.blackF() * 100.0},
                CV_COLORSPACE_CMYK);
    const EngineColor lab = transformed(transform.get(), device.get());
    std::array<double, 3> values{};
    // Lab is written only if the engine produced coordinates; otherwise the record stays
    // default-constructed.
    if (coordinatesOf(lab.get(), values))
        setLab(record, values.data());
    return record;
}

} // namespace HuemaroTray
