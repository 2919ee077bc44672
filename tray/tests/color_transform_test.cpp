// Colour transforms through the shipped profiles, with LittleCMS itself as
// the oracle, and the spectral and chromaticity conversions.
#include "VireonUtils/ColorTransform.h"
#include "Common/Logger.h"
#include "VireonUtils/ShippedProfiles.h"
#include "TestApplication.h"

#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>

namespace {

// A spectrum of count equal values, e.g. bands(36, 1.0) is a flat spectrum of 36 ones.
QList<double> bands(int count, double value)
{
    return QVector<double>(count, value).toList();
}

// A LittleCMS transform between two shipped profiles, relative colorimetric.
class Oracle {
public:
    // Both profiles are opened from file-system-encoded paths. The transform is created only if
    // both opened, so a missing file leaves it null. cmsFLAGS_NOCACHE makes LittleCMS compute
    // every pixel anew, without reusing the previous result.
    Oracle(const QString& source, cmsUInt32Number sourceFormat, const QString& destination,
           cmsUInt32Number destinationFormat)
        : from(cmsOpenProfileFromFile(QFile::encodeName(source).constData(), "r"))
        , to(cmsOpenProfileFromFile(QFile::encodeName(destination).constData(), "r"))
        , transform(from && to ? cmsCreateTransform(from, sourceFormat, to, destinationFormat,
                                                    INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                               : nullptr)
    {
    }
    // Frees only what was obtained, deleting the transform before either profile is closed.
    ~Oracle()
    {
        if (transform)
            cmsDeleteTransform(transform);
        if (from)
            cmsCloseProfile(from);
        if (to)
            cmsCloseProfile(to);
    }
    bool valid() const { return transform != nullptr; }
    // Converts a single pixel. in and out must hold as many doubles as their formats have channels
    // (3 for RGB or Lab, 4 for CMYK), and callers check valid() first because the transform may be
    // null.
    void operator()(const double* in, double* out) const { cmsDoTransform(transform, in, out, 1); }

private:
    cmsHPROFILE from;
    cmsHPROFILE to;
    cmsHTRANSFORM transform;
};

class ColorTransforms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }

    // The display logger's lines with their prefixes kept. If the file cannot be opened, the list
    // is empty, which makes the size assertion below fail.
    static QStringList displayLogLines()
    {
        QFile file(Logger::getLogger(QLatin1String(kDisplayLoggerFileName))->filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    ColorTransform transforms;
};

TEST_F(ColorTransforms, TheShippedProfilesAreOfTheirKinds)
{
    // Each shipped profile paired with the device class and colour space its header must declare.
    const struct {
        QString path;
        cmsProfileClassSignature deviceClass;
        cmsColorSpaceSignature space;
    } cases[] = {{ShippedProfiles::labProfilePath(), cmsSigAbstractClass, cmsSigLabData},
                 {ShippedProfiles::srgbProfilePath(), cmsSigDisplayClass, cmsSigRgbData},
                 {ShippedProfiles::cmykProfilePath(), cmsSigOutputClass, cmsSigCmykData}};
    for (const auto& shipped : cases) {
        ASSERT_TRUE(QFileInfo(shipped.path).isFile()) << shipped.path.toStdString();
        cmsHPROFILE profile = cmsOpenProfileFromFile(QFile::encodeName(shipped.path).constData(), "r");
        ASSERT_TRUE(profile) << shipped.path.toStdString();
        EXPECT_EQ(cmsGetDeviceClass(profile), shipped.deviceClass) << shipped.path.toStdString();
        EXPECT_EQ(cmsGetColorSpace(profile), shipped.space) << shipped.path.toStdString();
        cmsCloseProfile(profile);
    }
}

TEST_F(ColorTransforms, RgbAndCmykToLabAgreeWithLittleCms)
{
    const Oracle rgbToLab(ShippedProfiles::srgbProfilePath(), TYPE_RGB_DBL, ShippedProfiles::labProfilePath(),
                          TYPE_Lab_DBL);
    const Oracle cmykToLab(ShippedProfiles::cmykProfilePath(), TYPE_CMYK_DBL, ShippedProfiles::labProfilePath(),
                           TYPE_Lab_DBL);
    ASSERT_TRUE(rgbToLab.valid() && cmykToLab.valid());
    for (const QColor& rgb : {QColor(0, 0, 0), QColor(255, 255, 255), QColor(200, 40, 90), QColor(12, 180, 250)}) {
        // LittleCMS double RGB is 0 to 1, so each 8-bit channel is divided by 255, e.g. 200
        // becomes about 0.784.
        const double in[3] = {rgb.red() / 255.0, rgb.green() / 255.0, rgb.blue() / 255.0};
        double lab[3];
        rgbToLab(in, lab);
        const PatchMeasurementData got = transforms.rgbToLab(rgb);
        // A tolerance of 1e-9 means ColorTransform must give the oracle's numbers, not merely
        // close ones.
        EXPECT_NEAR(got.L, lab[0], 1e-9) << rgb.name().toStdString();
        EXPECT_NEAR(got.a, lab[1], 1e-9) << rgb.name().toStdString();
        EXPECT_NEAR(got.b, lab[2], 1e-9) << rgb.name().toStdString();
    }
    for (const QColor& cmyk : {QColor::fromCmykF(0, 0, 0, 0), QColor::fromCmykF(1, 0, 0, 0),
                               QColor::fromCmykF(0.2, 0.7, 0.1, 0.3), QColor::fromCmykF(0, 0, 0, 1)}) {
        // LittleCMS double CMYK is 0 to 100, so QColor's 0 to 1 inks are scaled by 100, e.g.
        // magenta 0.7 becomes 70.
        const double in[4] = {cmyk.cyanF() * 100, cmyk.magentaF() * 100, cmyk.yellowF() * 100, cmyk.blackF() * 100};
        double lab[3];
        cmykToLab(in, lab);
        const PatchMeasurementData got = transforms.cmykToLab(cmyk);
        EXPECT_NEAR(got.L, lab[0], 1e-9);
        EXPECT_NEAR(got.a, lab[1], 1e-9);
        EXPECT_NEAR(got.b, lab[2], 1e-9);
    }
    // Paper white is white, full black is dark.
    EXPECT_NEAR(transforms.cmykToLab(QColor::fromCmykF(0, 0, 0, 0)).L, 100.0, 0.5);
    EXPECT_LT(transforms.cmykToLab(QColor::fromCmykF(0, 0, 0, 1)).L, 1.0);
}

TEST_F(ColorTransforms, LabToDeviceAgreesWithLittleCmsAndRoundTrips)
{
    const Oracle labToRgb(ShippedProfiles::labProfilePath(), TYPE_Lab_DBL, ShippedProfiles::srgbProfilePath(),
                          TYPE_RGB_DBL);
    const Oracle labToCmyk(ShippedProfiles::labProfilePath(), TYPE_Lab_DBL, ShippedProfiles::cmykProfilePath(),
                           TYPE_CMYK_DBL);
    ASSERT_TRUE(labToRgb.valid() && labToCmyk.valid());
    for (const QColor& original : {QColor(30, 30, 30), QColor(200, 40, 90), QColor(12, 180, 250)}) {
        const PatchMeasurementData lab = transforms.rgbToLab(original);
        const double in[3] = {lab.L, lab.a, lab.b};
        double rgb[3];
        labToRgb(in, rgb);
        // The Lab from rgbToLab goes back through both the oracle and ColorTransform, so the
        // conversion is checked against LittleCMS and as a round trip.
        const QColor back = transforms.labToRgb(lab.L, lab.a, lab.b, ShippedProfiles::srgbProfilePath());
        ASSERT_TRUE(back.isValid());
        // The expected channels are truncated, not rounded, e.g. 0.99 gives 252.45, which becomes
        // 252. The round trip may still be off by one from the original.
        EXPECT_EQ(back.red(), int(rgb[0] * 255.0));
        EXPECT_EQ(back.green(), int(rgb[1] * 255.0));
        EXPECT_EQ(back.blue(), int(rgb[2] * 255.0));
        EXPECT_LE(std::abs(back.red() - original.red()), 1) << original.name().toStdString();
        EXPECT_LE(std::abs(back.green() - original.green()), 1) << original.name().toStdString();
        EXPECT_LE(std::abs(back.blue() - original.blue()), 1) << original.name().toStdString();

        double cmyk[4];
        labToCmyk(in, cmyk);
        const QColor separated = transforms.labToCmyk(lab.L, lab.a, lab.b, ShippedProfiles::cmykProfilePath());
        ASSERT_TRUE(separated.isValid());
        // The oracle's 0 to 100 inks are divided by 100 and may differ by one 8-bit step; only
        // cyan and black are compared.
        EXPECT_NEAR(separated.cyanF(), cmyk[0] / 100.0, 1.0 / 255.0);
        EXPECT_NEAR(separated.blackF(), cmyk[3] / 100.0, 1.0 / 255.0);
    }
    // Far outside sRGB: clamped into the device range, never an invalid colour.
    EXPECT_TRUE(transforms.labToRgb(60.0, 120.0, -120.0, ShippedProfiles::srgbProfilePath()).isValid());
}

TEST_F(ColorTransforms, GamutTestRoundTripsThroughTheDevice)
{
    const PatchMeasurementData inside = transforms.rgbToLab(QColor(128, 100, 50));
    // The last argument is true with the sRGB profile and false with the CMYK one. A colour
    // produced by rgbToLab must count as inside, and Lab 60, 120, -120 as outside both.
    EXPECT_FALSE(transforms.isOutOfGamut(inside.L, inside.a, inside.b, ShippedProfiles::srgbProfilePath(), true));
    EXPECT_TRUE(transforms.isOutOfGamut(60.0, 120.0, -120.0, ShippedProfiles::srgbProfilePath(), true));
    EXPECT_TRUE(transforms.isOutOfGamut(60.0, 120.0, -120.0, ShippedProfiles::cmykProfilePath(), false));
    // A Lab obtained from a CMYK colour through the CMYK profile must count as printable.
    const PatchMeasurementData printable = transforms.cmykToLab(QColor::fromCmykF(0.3, 0.5, 0.1, 0.2));
    EXPECT_FALSE(
        transforms.isOutOfGamut(printable.L, printable.a, printable.b, ShippedProfiles::cmykProfilePath(), false));
}

TEST_F(ColorTransforms, AMissingProfileGivesAnInvalidColourAndALogLine)
{
    const QString missing = QStringLiteral("/nonexistent/Missing.icc");
    EXPECT_FALSE(transforms.labToRgb(50, 0, 0, missing).isValid());
    const PatchMeasurementData lab = transforms.rgbToLabWithProfile(QColor(10, 20, 30), missing);
    // The failed conversion gives a default-valued record, not partial numbers.
    EXPECT_EQ(lab, PatchMeasurementData());
    const QStringList lines = displayLogLines();
    ASSERT_GE(lines.size(), 2);
    const QString expected = QStringLiteral("Error getting the handle for Lab profile: %1 and device profile: %2")
                                 .arg(ShippedProfiles::labProfilePath(), missing);
    // The second-to-last line ends with the message naming the Lab profile and the missing device
    // profile, and the last line carries the source location.
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(expected)) << lines[lines.size() - 2].toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("ColorTransform.cpp:")));
}

TEST_F(ColorTransforms, SpectraHaveExactly36Bands)
{
    const QList<double> white = bands(36, 1.0);
    // D50 white in XYZ, used as the reference white for spectrumToLab.
    PatchMeasurementData d50White;
    d50White.X = 96.42;
    d50White.Y = 100.0;
    d50White.Z = 82.49;

    PatchMeasurementData record;
    record.spectrum = white;
    // A result of 0 means success; a flat spectrum of ones gives Y near 100 and L near 100.
    EXPECT_EQ(transforms.spectrumToXyz(record), 0);
    EXPECT_NEAR(record.Y, 100.0, 0.5);
    EXPECT_EQ(transforms.spectrumToLab(record, d50White), 0);
    EXPECT_NEAR(record.L, 100.0, 0.5);
    EXPECT_TRUE(transforms.spectrumToXyzAbsolute(record));
    EXPECT_TRUE(transforms.spectrumToLabAbsolute(record));
    EXPECT_GT(transforms.luxFromSpectrum(white), 0.0);

    // Empty, 35 and 37 bands are all refused: each call returns a nonzero code or false, and the
    // lux is -1.
    for (const QList<double>& wrong : {QList<double>(), bands(35, 1.0), bands(37, 1.0)}) {
        PatchMeasurementData refused;
        refused.spectrum = wrong;
        EXPECT_NE(transforms.spectrumToXyz(refused), 0);
        EXPECT_NE(transforms.spectrumToLab(refused, d50White), 0);
        EXPECT_FALSE(transforms.spectrumToXyzAbsolute(refused));
        EXPECT_FALSE(transforms.spectrumToLabAbsolute(refused));
        EXPECT_EQ(transforms.luxFromSpectrum(wrong), -1.0);
        refused.spectrum.clear();
        // Once its spectrum is cleared, the refused record equals a default one, so no refused
        // call wrote any value.
        EXPECT_EQ(refused, PatchMeasurementData()) << wrong.size();
    }
}

TEST_F(ColorTransforms, XyzConversionsAndWhitePoints)
{
    PatchMeasurementData white;
    white.X = 96.42;
    white.Y = 100.0;
    white.Z = 82.49;
    // D50 XYZ gives L 100 with a and b near 0, so xyzToLab's own white is at D50 within these
    // tolerances.
    ASSERT_TRUE(transforms.xyzToLab(white));
    EXPECT_NEAR(white.L, 100.0, 1e-3);
    EXPECT_NEAR(white.a, 0.0, 1e-2);
    EXPECT_NEAR(white.b, 0.0, 1e-2);

    PatchMeasurementData grey;
    grey.X = 48.21;
    grey.Y = 50.0;
    grey.Z = 41.245;
    ASSERT_TRUE(transforms.xyzToLabWithWhite(grey, white));
    // Y is half the white's: the cube root of 0.5 is 0.7937, and 116 times that minus 16 gives
    // 76.07.
    EXPECT_NEAR(grey.L, 76.07, 0.01);
    ASSERT_TRUE(transforms.xyzToYxy(grey));
    EXPECT_EQ(grey.luminance, 50.0);
    // Luminance is Y itself, and x = X/(X+Y+Z) = 48.21/139.455 = 0.3457.
    EXPECT_NEAR(grey.x, 0.3457, 1e-3);

    PatchMeasurementData unmeasured;
    // A record without XYZ is refused, and luminance and x are set to -1.
    EXPECT_FALSE(transforms.xyzToYxy(unmeasured));
    EXPECT_EQ(unmeasured.luminance, -1.0);
    EXPECT_EQ(unmeasured.x, -1.0);

    const struct {
        int kind;
        bool known;
        double x, y;
    } cases[] = {{1, true, -1.0, -1.0},     {2, true, 0.3456, 0.3586}, {3, true, 0.3325, 0.3476},
                 {4, true, 0.3127, 0.3291}, {0, false, 7.0, 7.0},      {5, false, 7.0, 7.0}};
    for (const auto& c : cases) {
        // Seeded with 7.0 so the checks see whether a call wrote x and y. Kinds 1 to 4 return true
        // and write (kind 1 writes -1, -1); kinds 0 and 5 return false and leave the seeds.
        double x = 7.0, y = 7.0;
        EXPECT_EQ(transforms.whitePointChromaticity(c.kind, x, y), c.known) << c.kind;
        EXPECT_EQ(x, c.x) << c.kind;
        EXPECT_EQ(y, c.y) << c.kind;
    }
}

} // namespace
