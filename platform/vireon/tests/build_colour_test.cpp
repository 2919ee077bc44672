// Colours, conversions, colour differences and transforms of the engine.
#include "vireon/vireon.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The coordinate count comes from the vector's size, and no error slot is passed, so a failed
// create shows up only as null.
CVColorRef color(std::vector<double> v, int space)
{
    return CVColorCreate(v.data(), int(v.size()), space, nullptr);
}

// Up to four coordinates are read, which is room for any listed space, and the vector is then cut
// to the colour's own count. For Lab that leaves three values.
std::vector<double> values(CVColorRef c)
{
    std::vector<double> v(4);
    int error = 0;
    CVColorGetCoordinates(c, v.data(), 4, &error);
    v.resize(CVColorGetNumberOfCoordinates(c, nullptr));
    return v;
}

CVProfileRef openSaved(cmsHPROFILE profile, const std::string& name)
{
    // The profile is saved to a file and closed, and the engine then reopens it by path. The
    // UTF-16 path widens each char on its own, which holds for the plain file names used here.
    const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
    cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    std::u16string u(path.begin(), path.end());
    CVUniStringRef p = CVUniStringCreate(u.c_str());
    // Any failure comes back as null, and the calling test asserts on it.
    CVProfileRef opened = CVProfileFromPathCreate(p, nullptr);
    CVUniStringRelease(p);
    return opened;
}

} // namespace

TEST(BuildColour, DeltaE2000MatchesPublishedPairs)
{
    struct Pair {
        std::vector<double> a, b;
        double expected;
    };
    // Each pair carries its expected ΔE2000 with all three weights at 1, checked to 1e-4.
    const std::vector<Pair> pairs = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, -1.3802, -84.2814}, {50, 0, -82.7485}, 1.0000},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    };
    for (const Pair& p : pairs) {
        CVColorRef a = color(p.a, CV_COLORSPACE_LAB), b = color(p.b, CV_COLORSPACE_LAB);
        int error = -1;
        EXPECT_NEAR(CVCalculateDeltaE2000(a, b, 1, 1, 1, &error), p.expected, 1e-4);
        EXPECT_EQ(error, 0);
        CVColorRelease(a);
        CVColorRelease(b);
    }
    // ΔE2000 is taken on Lab, so two XYZ colours are refused with CV_ERR_BAD_ARGUMENT even when
    // they are equal.
    CVColorRef xyz = color({1, 2, 3}, CV_COLORSPACE_XYZ);
    int error = 0;
    CVCalculateDeltaE2000(xyz, xyz, 1, 1, 1, &error);
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);
    CVColorRelease(xyz);
}

TEST(BuildColour, ConversionsAndSpectra)
{
    // These are the XYZ of the D50 white, which converts to L 100 with a and b near 0.
    CVColorRef white = color({96.42, 100.0, 82.49}, CV_COLORSPACE_XYZ);
    int error = -1;
    CVColorRef lab = CVConvertColor(white, CV_COLORSPACE_LAB, &error);
    ASSERT_EQ(error, 0);
    const auto l = values(lab);
    EXPECT_NEAR(l[0], 100.0, 1e-9);
    EXPECT_NEAR(l[1], 0.0, 1e-9);
    // XYZ has no profile-free route to RGB, so the conversion is refused with a null colour and
    // CV_ERR_COLOR_CONVERSION.
    CVColorRef rgb = CVConvertColor(white, CV_COLORSPACE_RGB, &error);
    EXPECT_EQ(rgb, nullptr);
    EXPECT_EQ(error, CV_ERR_COLOR_CONVERSION);

    // This is a flat reflectance of 1 in each of 36 bands. The expectations below are the X and Z
    // of the D65 white.
    std::vector<double> reflector(36, 1.0);
    CVColorRef fromSpectrum = CVConvertSpectralToXyz(reflector.data(), 1, 0, 36, &error);
    const auto d65 = values(fromSpectrum);
    EXPECT_NEAR(d65[0], 95.04, 0.3);
    EXPECT_NEAR(d65[2], 108.88, 0.5);
    CVColorRef spectralLab = CVConvertSpectralToLab(reflector.data(), 0, 0, 36, nullptr, &error);
    EXPECT_NEAR(values(spectralLab)[0], 100.0, 1e-9);
    // The trailing comment means any band count other than 36 is refused.
    EXPECT_EQ(CVConvertSpectralToXyz(reflector.data(), 0, 0, 35, &error), nullptr); // 36 bands or nothing
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);
    EXPECT_GT(CVGetLUXFromSpectral(reflector.data(), 36, &error), 0.0);

    // Lab has three coordinates, so a two-value buffer is too small.
    double small[2] = {0, 0};
    CVColorGetCoordinates(lab, small, 2, &error);
    EXPECT_EQ(error, CV_ERR_BUFFER_TOO_SMALL);
    for (CVColorRef c : {white, lab, fromSpectrum, spectralLab})
        CVColorRelease(c);
}

TEST(BuildColour, TransformsRgbToLabAndBack)
{
    CVProfileRef srgb = openSaved(cmsCreate_sRGBProfile(), "srgb.icc");
    CVProfileRef labProfile = openSaved(cmsCreateLab4Profile(nullptr), "lab.icc");
    ASSERT_NE(srgb, nullptr);
    ASSERT_NE(labProfile, nullptr);
    int error = -1;
    // The sRGB to Lab transform needs both profiles, so the asserts above stop the test first if
    // either failed to open.
    CVTransformRef toLab = CVTransformCreate(srgb, labProfile, 1, &error);
    ASSERT_NE(toLab, nullptr);
    // RGB coordinates are on a 0 to 255 scale, so this is full white.
    CVColorRef white = color({255, 255, 255}, CV_COLORSPACE_RGB);
    CVColorRef lab = CVTransformColor(toLab, white, &error);
    ASSERT_NE(lab, nullptr);
    EXPECT_NEAR(values(lab)[0], 100.0, 0.01);
    EXPECT_EQ(CVColorGetColorSpace(lab, nullptr), CV_COLORSPACE_LAB);
    EXPECT_EQ(CVTransformColor(toLab, lab, &error), nullptr); // a Lab colour into an RGB input
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);

    CVTransformRef toRgb = CVTransformCreate(labProfile, srgb, 1, &error);
    CVColorRef back = CVTransformColor(toRgb, lab, &error);
    // Coming back through the Lab to sRGB transform, white's green channel returns to within half
    // a step of 255.
    EXPECT_NEAR(values(back)[1], 255.0, 0.5);
    for (CVColorRef c : {white, lab, back})
        CVColorRelease(c);
    CVTransformRelease(toLab);
    CVTransformRelease(toRgb);
    CVProfileRelease(srgb);
    CVProfileRelease(labProfile);
}
