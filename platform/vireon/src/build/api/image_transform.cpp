// The image transform: an 8-bit RGB TIFF with an embedded profile, shown
// through a display profile, written as a new TIFF.
#include "base/atomic_file.h"
#include "core/engine_support.h"
#include "vireon/vireon_color.h"

#include <lcms2.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using vireon::setError;

namespace {

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffClose>;

struct ProfileClose {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using ProfileHandle = std::unique_ptr<void, ProfileClose>;

struct TransformClose {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using TransformHandle = std::unique_ptr<void, TransformClose>;

struct Image {
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 0;
    std::vector<unsigned char> pixels; // rows of width * samples bytes
    std::vector<unsigned char> profile;
};

bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

int readImage(const std::string& path, Image& image)
{
    if (path.empty() || !exists(path))
        return CV_ERR_FILE_NOT_FOUND;
    TiffHandle tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff)
        return CV_ERR_IMAGE_FORMAT;
    std::uint16_t bits = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    if (bits == 16)
        return CV_ERR_IMAGE_16BIT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &image.samples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
    if (bits != 8 || !TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_RGB
        || (image.samples != 3 && image.samples != 4) || planar != PLANARCONFIG_CONTIG)
        return CV_ERR_IMAGE_FORMAT;
    std::uint32_t profileSize = 0;
    void* profileData = nullptr;
    if (!TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &profileSize, &profileData) || profileSize == 0)
        return CV_ERR_IMAGE_NO_PROFILE;
    const auto* bytes = static_cast<const unsigned char*>(profileData);
    image.profile.assign(bytes, bytes + profileSize);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &image.width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &image.height);
    const tmsize_t row = TIFFScanlineSize(tiff.get());
    if (image.width == 0 || image.height == 0 || row != tmsize_t(image.width) * image.samples)
        return CV_ERR_IMAGE_FORMAT;
    image.pixels.resize(static_cast<std::size_t>(row) * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        if (TIFFReadScanline(tiff.get(), image.pixels.data() + static_cast<std::size_t>(row) * y, y) < 0)
            return CV_ERR_IMAGE_FORMAT;
    }
    return CV_NO_ERROR;
}

int transformPixels(Image& image, const std::string& displayProfile)
{
    ProfileHandle source(
        cmsOpenProfileFromMem(image.profile.data(), static_cast<cmsUInt32Number>(image.profile.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData)
        return CV_ERR_NOT_ICC_PROFILE;
    if (!exists(displayProfile))
        return CV_ERR_FILE_NOT_FOUND;
    ProfileHandle destination(cmsOpenProfileFromFile(displayProfile.c_str(), "r"));
    if (!destination || cmsGetColorSpace(destination.get()) != cmsSigRgbData)
        return CV_ERR_NOT_ICC_PROFILE;
    const cmsUInt32Number format = image.samples == 4 ? TYPE_RGBA_8 : TYPE_RGB_8;
    TransformHandle transform(cmsCreateTransform(source.get(), format, destination.get(), format, INTENT_PERCEPTUAL,
                                                 image.samples == 4 ? cmsFLAGS_COPY_ALPHA : 0));
    if (!transform)
        return CV_ERR_TRANSFORM;
    const std::size_t row = std::size_t(image.width) * image.samples;
    std::vector<unsigned char> out(image.pixels.size());
    for (std::uint32_t y = 0; y < image.height; ++y)
        cmsDoTransform(transform.get(), image.pixels.data() + row * y, out.data() + row * y, image.width);
    image.pixels = std::move(out);
    // The pixels are now the display's own values: they carry its profile.
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(destination.get(), nullptr, &size))
        return CV_ERR_NOT_ICC_PROFILE;
    image.profile.resize(size);
    cmsSaveProfileToMem(destination.get(), image.profile.data(), &size);
    return CV_NO_ERROR;
}

// Writes the TIFF through libtiff's own handle on a duplicate of `fd`, which
// libtiff closes.
bool writeTiff(const Image& image, int fd, const std::string& name)
{
    const int own = ::dup(fd);
    if (own < 0)
        return false;
    TiffHandle tiff{TIFFFdOpen(own, name.c_str(), "w")};
    if (!tiff) {
        ::close(own);
        return false;
    }
    TIFF* t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, image.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, image.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, image.samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (image.samples == 4) {
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(image.profile.size()), image.profile.data());
    const std::size_t row = std::size_t(image.width) * image.samples;
    bool ok = true;
    for (std::uint32_t y = 0; ok && y < image.height; ++y)
        ok = TIFFWriteScanline(t, const_cast<unsigned char*>(image.pixels.data() + row * y), y, 0) >= 0;
    return ok && TIFFFlush(t);
}

int writeImage(const Image& image, const std::string& path)
{
    const int error = hbase::replaceFileWith(path, [&](int fd) { return writeTiff(image, fd, path); });
    return error == 0 ? CV_NO_ERROR : CV_ERR_FILE_WRITE;
}

} // namespace

extern "C" void CVImageTransform(CVUniStringRef imagePath, CVUniStringRef profilePath, CVUniStringRef outputPath,
                                 int* error)
{
    Image image;
    int code = readImage(vireon::utf8Of(imagePath), image);
    if (code == CV_NO_ERROR)
        code = transformPixels(image, vireon::utf8Of(profilePath));
    if (code == CV_NO_ERROR)
        code = vireon::utf8Of(outputPath).empty() ? CV_ERR_FILE_WRITE : writeImage(image, vireon::utf8Of(outputPath));
    if (code != CV_NO_ERROR)
        vireon::logFailure("CVImageTransform", "the image was not transformed", code);
    setError(error, code);
}
