// The image transform on real TIFF files: conversion, the 16-bit and
// no-profile errors, and an output path that cannot be written.
#include "vireon/vireon.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The profile is saved in two passes: a null buffer asks for the size, then the second call fills
// the vector. The handle is closed here, so callers pass one they own.
std::vector<unsigned char> profileBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<unsigned char> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A 4 x 2 RGB image; every pixel (r, g, b), or 16-bit samples when asked.
void writeTiff(const fs::path& path, int bits, const std::vector<unsigned char>& profile, unsigned char r,
               unsigned char g, unsigned char b)
{
    // ASSERT_NE in a void function returns at once, so a failed open skips the writes.
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (!profile.empty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, std::uint32_t(profile.size()), profile.data());
    std::vector<std::uint16_t> row16(12);
    std::vector<unsigned char> row8(12);
    for (int i = 0; i < 4; ++i) {
        row8[3 * i] = r, row8[3 * i + 1] = g, row8[3 * i + 2] = b;
        // Multiplying by 257 maps 0 to 255 exactly onto 0 to 65535, since 255 × 257 is 65535.
        row16[3 * i] = r * 257, row16[3 * i + 1] = g * 257, row16[3 * i + 2] = b * 257;
    }
    for (int y = 0; y < 2; ++y)
        TIFFWriteScanline(t, bits == 16 ? static_cast<void*>(row16.data()) : row8.data(), y, 0);
    TIFFClose(t);
}

// Each char is widened on its own, which matches the plain paths the tests build.
CVUniStringRef str(const fs::path& p)
{
    const std::string s = p.string();
    const std::u16string u(s.begin(), s.end());
    return CVUniStringCreate(u.c_str());
}

// The slot starts at -1, so a call that never writes it cannot pass for success.
int transform(const fs::path& image, const fs::path& profile, const fs::path& output)
{
    CVUniStringRef i = str(image), p = str(profile), o = str(output);
    int error = -1;
    CVImageTransform(i, p, o, &error);
    CVUniStringRelease(i);
    CVUniStringRelease(p);
    CVUniStringRelease(o);
    return error;
}

class ImageTransform : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "images";
        fs::create_directories(folder);
        // These sRGB bytes are embedded in each input TIFF that should carry a profile.
        srgb = profileBytes(cmsCreate_sRGBProfile());
        // A display with sRGB primaries and white but a linear response.
        cmsCIExyY white{0.3127, 0.3290, 1.0};
        cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.0);
        cmsToneCurve* curves[3] = {gamma, gamma, gamma};
        // The profile has the sRGB primaries and white point but flat gamma 1.0 curves, so output
        // values are linear light.
        cmsHPROFILE display = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(gamma);
        displayPath = folder / "display.icc";
        cmsSaveProfileToFile(display, displayPath.c_str());
        cmsCloseProfile(display);
    }
    fs::path folder, displayPath;
    std::vector<unsigned char> srgb;
};

} // namespace

TEST_F(ImageTransform, ConvertsAnEightBitImageIntoTheDisplaysValues)
{
    writeTiff(folder / "in.tif", 8, srgb, 200, 200, 200);
    const fs::path out = folder / "transformed_image_after.tif";
    ASSERT_EQ(transform(folder / "in.tif", displayPath, out), 0);
    // Running again onto an existing output file must also succeed.
    ASSERT_EQ(transform(folder / "in.tif", displayPath, out), 0); // the same file again
    TIFF* t = TIFFOpen(out.c_str(), "r");
    ASSERT_NE(t, nullptr);
    std::uint32_t width = 0, size = 0;
    void* profile = nullptr;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    EXPECT_EQ(width, 4u);
    // The transformed image must carry an embedded profile of its own.
    EXPECT_TRUE(TIFFGetField(t, TIFFTAG_ICCPROFILE, &size, &profile));
    std::vector<unsigned char> row(12);
    ASSERT_GE(TIFFReadScanline(t, row.data(), 0), 0);
    TIFFClose(t);
    // sRGB 200 is 57.8 % light: 147 on a linear display.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(row[c], 147, 2) << c;
}

TEST_F(ImageTransform, RefusesWhatItCannotConvertWithTheDocumentedCodes)
{
    writeTiff(folder / "deep.tif", 16, srgb, 10, 20, 30);
    writeTiff(folder / "bare.tif", 8, {}, 10, 20, 30);
    writeTiff(folder / "good.tif", 8, srgb, 10, 20, 30);
    // Every case aims at the same output, and the check at the end shows that none of the refusals
    // left a file behind.
    EXPECT_EQ(transform(folder / "deep.tif", displayPath, folder / "o.tif"), CV_ERR_IMAGE_16BIT);
    EXPECT_EQ(transform(folder / "bare.tif", displayPath, folder / "o.tif"), CV_ERR_IMAGE_NO_PROFILE);
    EXPECT_EQ(transform(folder / "missing.tif", displayPath, folder / "o.tif"), CV_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(transform(folder / "good.tif", folder / "nothing.icc", folder / "o.tif"), CV_ERR_FILE_NOT_FOUND);
    // The folder "no" does not exist, so the output cannot be created.
    EXPECT_EQ(transform(folder / "good.tif", displayPath, folder / "no" / "o.tif"), CV_ERR_FILE_WRITE);
    EXPECT_FALSE(fs::exists(folder / "o.tif"));
}

// The program reads 46 and 100 as the image's own faults: a plain bad argument
// must not be mistaken for an image without a profile.
TEST(EngineCodes, ABadArgumentIsNeitherImageFault)
{
    int error = 0;
    EXPECT_EQ(CVColorCreate(nullptr, 3, CV_COLORSPACE_XYZ, &error), nullptr);
    EXPECT_EQ(error, CV_ERR_BAD_ARGUMENT);
    EXPECT_NE(error, CV_ERR_IMAGE_NO_PROFILE);
    EXPECT_NE(error, CV_ERR_IMAGE_16BIT);
    EXPECT_NE(error, VN_CLONE_MODE_ERROR);
}
