/*
 * Converts colours between signatures for the chart code and keeps one converter per file name for
 * the life of the process. DefaultColorSpaceConverter goes through nxoConvertColor, reducing
 * spectra to XYZ on the way in, and for spectral output takes the nearest entry of a reference
 * table plus a spectrum rebuilt from the XYZ difference. RGBProfileConverter routes each crossing
 * between colorimetric and device colours through two LittleCMS transforms built from an ICC
 * profile, and leaves all other pairs to the default path. Both factory functions share one
 * registry that owns every converter it hands out.
 */
#include "charts/NxoColorConverters.h"

#include "charts/NxoChartTextReader.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoSpectral.h"
#include "colour/NxoSpectralData.h"
#include "colour/NxoSpectralReconstruction.h"

#include <lcms2.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

namespace {

using nxo::ColorSpaceConverter;

NxoChartColor toChartColor(const nxo::nxoColorBase& colour)
{
    NxoChartColor out{colour.signature(), {}};
    // Copies no more than both the capacity and nxoMaxChannels allow; the rest stays zero.
    const int n = colour.capacity() < nxoMaxChannels ? colour.capacity() : nxoMaxChannels;
    for (int k = 0; k < n; ++k)
        out.values[k] = colour.data()[k];
    return out;
}

NxoErr fromChartColor(const NxoChartColor& colour, nxo::nxoColorBase& out)
{
    // A destination too small for the signature's channels is an argument error, not a truncation.
    const int n = nxoChannelCount(colour.signature);
    if (n > out.capacity())
        return nxoErrBadArgument;
    for (int k = 0; k < n; ++k)
        out.data()[k] = colour.values[k];
    return nxoNoErr;
}
using nxo::DefaultColorSpaceConverter;

// Names are copied into buffers of this size on their way to the file layer.
constexpr std::size_t maxNameLength = 1024;

// An RGB (or CMYK) ICC profile's device colours through LittleCMS transforms
// to and from the profile's connection space, in floating point.
class RGBProfileConverter : public DefaultColorSpaceConverter {
public:
    ~RGBProfileConverter() override
    {
        if (toPCS)
            cmsDeleteTransform(toPCS);
        if (fromPCS)
            cmsDeleteTransform(fromPCS);
    }

    bool open(const char* path)
    {
        // Both profiles are closed before returning; the transforms built from them are all that
        // is kept.
        cmsHPROFILE profile = cmsOpenProfileFromFile(path, "r");
        if (!profile)
            return false;
        const cmsColorSpaceSignature space = cmsGetColorSpace(profile);
        const cmsColorSpaceSignature pcs = cmsGetPCS(profile);
        cmsUInt32Number deviceFormat = 0;
        // Only RGB and CMYK get a device format; any other space leaves it at 0, no transform is
        // built and open returns false.
        if (space == cmsSigRgbData)
            deviceFormat = TYPE_RGB_DBL, device_ = nxoSigRGB, deviceScale_ = 255;
        else if (space == cmsSigCmykData)
            deviceFormat = TYPE_CMYK_DBL, device_ = nxoSigCMYK, deviceScale_ = 1;
        // A Lab connection space yields Lab values, any other is taken as XYZ.
        const bool lab = pcs == cmsSigLabData;
        const cmsUInt32Number pcsFormat = lab ? TYPE_Lab_DBL : TYPE_XYZ_DBL;
        connection_ = lab ? nxoSigLab : nxoSigXYZ;
        // Unoptimised floating-point transforms: no precomputed tables.
        const cmsUInt32Number accurate = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
        // The connection space as a profile of its own (D50).
        cmsHPROFILE connection = lab ? cmsCreateLab4Profile(nullptr) : cmsCreateXYZProfile();
        if (deviceFormat != 0 && connection) {
            toPCS = cmsCreateTransform(profile, deviceFormat, connection, pcsFormat, INTENT_ABSOLUTE_COLORIMETRIC,
                                       accurate);
            fromPCS = cmsCreateTransform(connection, pcsFormat, profile, deviceFormat, INTENT_ABSOLUTE_COLORIMETRIC,
                                         accurate);
        }
        if (connection)
            cmsCloseProfile(connection);
        cmsCloseProfile(profile);
        return toPCS && fromPCS;
    }

    NxoErr convert(nxo::nxoColorBase& destinationColour, const nxo::nxoColorBase& sourceColour) override
    {
        NxoChartColor destination = toChartColor(destinationColour);
        const NxoChartColor source = toChartColor(sourceColour);
        const NxoErr err = convertChartColors(destination, source);
        return err == nxoNoErr ? fromChartColor(destination, destinationColour) : err;
    }

private:
    NxoErr convertChartColors(NxoChartColor& destination, const NxoChartColor& source)
    {
        const bool fromColorimetric = nxoIsColorimetricSignature(source.signature);
        const bool toColorimetric = nxoIsColorimetricSignature(destination.signature);
        // Device to device or colorimetric to colorimetric never touches the profile.
        if (fromColorimetric == toColorimetric)
            return defaultConvert(destination, source);
        // With an RGB profile and a Lab connection, RGB to XYZ runs: the RGB is copied, divided by
        // 255, passed through toPCS to Lab, and defaultConvert turns that Lab into XYZ.
        const bool toDevice = fromColorimetric;
        NxoChartColor input{toDevice ? connection_ : device_, {}};
        NxoChartColor output{toDevice ? device_ : connection_, {}};
        NxoErr err = defaultConvert(input, source);
        if (err != nxoNoErr)
            return err;
        double in[4] = {};
        double out[4] = {};
        encode(input, in);
        cmsDoTransform(toDevice ? fromPCS : toPCS, in, out, 1);
        decode(out, &output);
        return defaultConvert(destination, output);
    }

    // The library's ranges to LittleCMS's: RGB 0..1 (CMYK stays in percent),
    // XYZ with Y = 1.
    void encode(const NxoChartColor& colour, double* values) const
    {
        const int n = nxoChannelCount(colour.signature);
        for (int k = 0; k < n; ++k) {
            // RGB 255 becomes 1.0 and CMYK 40 stays 40; an XYZ Y of 100 becomes 1.0, and Lab
            // passes unchanged.
            values[k] = colour.values[k];
            if (colour.signature == device_)
                values[k] /= deviceScale_;
            else if (colour.signature == nxoSigXYZ)
                values[k] /= 100;
        }
    }

    void decode(const double* values, NxoChartColor* colour) const
    {
        // Uses the target colour's channel count and exactly undoes encode.
        const int n = nxoChannelCount(colour->signature);
        for (int k = 0; k < n; ++k) {
            double v = values[k];
            if (colour->signature == device_)
                v *= deviceScale_;
            else if (colour->signature == nxoSigXYZ)
                v *= 100;
            colour->values[k] = v;
        }
    }

    // open succeeds only when both transforms exist.
    cmsHTRANSFORM toPCS = nullptr;
    cmsHTRANSFORM fromPCS = nullptr;
    // device_ stays 0 and deviceScale_ 1 until open meets an RGB or CMYK profile.
    NxoSignature device_ = 0;
    NxoSignature connection_ = nxoSigLab;
    double deviceScale_ = 1;
};

std::map<std::string, std::unique_ptr<ColorSpaceConverter>>& registry()
{
    // Built on first use and kept until the program ends; chart names and profile paths share one
    // key space.
    static std::map<std::string, std::unique_ptr<ColorSpaceConverter>> converters;
    return converters;
}

// The reference spectra of a chart file, or null when it cannot be read.
TestChartDataImplementation* loadSpectra(const char* name)
{
    TestChartDataImplementation* spectra = nullptr;
    // Any load error counts as no spectra, and the converter then uses the synthetic table.
    if (nxoLoadChartFile(name, nxoSigSpectrum, 1, 1, &spectra) != nxoNoErr)
        return nullptr;
    return spectra;
}

} // namespace

namespace nxo {

void syntheticReferenceSpectrum(int entry, double* spectrum)
{
    // Entries outside 0 to 999 give an all-zero spectrum.
    if (entry < 0 || entry >= 1000) {
        std::memset(spectrum, 0, sizeof(double) * nxoSpectrumBands);
        return;
    }
    // The three decimal digits become levels from 0 to 1: entry 472 gives j = 4/9, i = 7/9, k =
    // 2/9.
    const double j = (entry / 100) / 9.0;
    const double i = (entry / 10 % 10) / 9.0;
    const double k = (entry % 10) / 9.0;
    // Bands 0 to 17 blend from i toward j; band 9 lies midway between them.
    for (int s = 0; s < 18; ++s)
        spectrum[s] = (1 - s / 18.0) * i + (s / 18.0) * j;
    // From band 18 the blend runs from j toward k and reaches k at band 35.
    for (int s = 18; s < nxoSpectrumBands; ++s)
        spectrum[s] = (1 - (s - 18) / 17.0) * j + ((s - 18) / 17.0) * k;
}

DefaultColorSpaceConverter::~DefaultColorSpaceConverter()
{
    nxoDeleteChartData(spectra_);
    nxoDeleteChartData(xyzTable);
}

NxoSignature DefaultColorSpaceConverter::intermediateSignature(NxoSignature) const
{
    // XYZ for every signature; the argument is not consulted.
    return nxoSigXYZ;
}

NxoErr DefaultColorSpaceConverter::convert(nxoColorBase& destinationColour, const nxoColorBase& sourceColour)
{
    NxoChartColor destination = toChartColor(destinationColour);
    const NxoErr err = defaultConvert(destination, toChartColor(sourceColour));
    return err == nxoNoErr ? fromChartColor(destination, destinationColour) : err;
}

NxoErr DefaultColorSpaceConverter::loadTables(TestChartDataImplementation* spectra)
{
    // Takes ownership of spectra: kept on success, deleted on any failure; without spectra a
    // synthetic table is built.
    const int count = spectra ? spectra->count() : syntheticReferenceCount;
    TestChartDataImplementation* table = spectra ? spectra : nxoCreateChartData(nxoSigSpectrum, count, 1);
    TestChartDataImplementation* xyz = nxoCreateChartData(nxoSigXYZ, count, 1);
    if (!table || !xyz || table->signature() != nxoSigSpectrum) {
        nxoDeleteChartData(table);
        nxoDeleteChartData(xyz);
        // Both tables present means the chart was not spectral; a missing one means allocation
        // failed.
        return table && xyz ? nxoErrUnknownSignature : nxoErrNoMemory;
    }
    if (!spectra) {
        for (int l = 0; l < count; ++l) {
            SpectralColor entry;
            nxo::syntheticReferenceSpectrum(l, entry.data());
            table->setColor(std::int16_t(l), entry);
        }
    }
    // Each reference spectrum gets its XYZ at the same index, keeping both tables parallel for the
    // nearest-entry search.
    for (int l = 0; l < table->count(); ++l) {
        nxoColor spectrum;
        XYZColor colour;
        table->getColor(std::int16_t(l), &spectrum);
        const NxoErr err = nxoSpectrumToXYZ(spectrum.data(), nullptr, nullptr, colour.data(), nullptr);
        if (err != nxoNoErr) {
            nxoDeleteChartData(table);
            nxoDeleteChartData(xyz);
            return err;
        }
        xyz->setColor(std::int16_t(l), colour);
    }
    // Old tables are replaced only once the new ones are complete, so a failed load keeps the
    // previous ones.
    nxoDeleteChartData(spectra_);
    nxoDeleteChartData(xyzTable);
    spectra_ = table;
    xyzTable = xyz;
    return nxoNoErr;
}

NxoErr DefaultColorSpaceConverter::defaultConvert(NxoChartColor& destination, const NxoChartColor& source)
{
    if (source.signature == destination.signature) {
        // Same signature: copy exactly that signature's channel count.
        std::memcpy(destination.values, source.values, sizeof(double) * std::size_t(nxoChannelCount(source.signature)));
        return nxoNoErr;
    }
    NxoColorValues from{};
    NxoSignature fromSignature = source.signature;
    // Spectral sources are reduced to XYZ first, so nxoConvertColor never sees a spectrum.
    if (fromSignature == nxoSigSpectrum) {
        const NxoErr err = nxoSpectrumToXYZ(source.values, nullptr, nullptr, from.v, nullptr);
        if (err != nxoNoErr)
            return err;
        fromSignature = nxoSigXYZ;
    } else {
        std::memcpy(from.v, source.values, sizeof from.v);
    }
    const bool spectralTarget = destination.signature == nxoSigSpectrum;
    NxoColorValues to{};
    NxoErr err = nxoConvertColor(fromSignature, from, spectralTarget ? nxoSigXYZ : destination.signature, &to);
    if (err != nxoNoErr)
        return err;
    if (!spectralTarget) {
        std::memcpy(destination.values, to.v, sizeof to.v);
        return nxoNoErr;
    }
    // Reference tables are built lazily, on the first spectral output, when none were loaded.
    if (!spectra_ && (err = loadTables(nullptr)) != nxoNoErr)
        return err;
    // Nearest by squared XYZ distance; the strict comparison keeps the first of equally near
    // entries.
    int nearest = 0;
    double best = 1e20;
    for (int l = 0; l < xyzTable->count(); ++l) {
        double xyz[3];
        xyzTable->getValues(std::int16_t(l), xyz);
        const double d = (xyz[0] - to.v[0]) * (xyz[0] - to.v[0]) + (xyz[1] - to.v[1]) * (xyz[1] - to.v[1])
                         + (xyz[2] - to.v[2]) * (xyz[2] - to.v[2]);
        if (d < best) {
            best = d;
            nearest = l;
        }
    }
    double entryXYZ[3];
    xyzTable->getValues(std::int16_t(nearest), entryXYZ);
    // Only the residual is rebuilt: target (40, 42, 30) with nearest entry (38, 41, 33) gives (2,
    // 1, -3), whose spectrum is added to the entry's.
    const double difference[3] = {to.v[0] - entryXYZ[0], to.v[1] - entryXYZ[1], to.v[2] - entryXYZ[2]};
    if ((err = nxoColorToSpectrumBasis(nxoSigXYZ, difference, destination.values)) != nxoNoErr)
        return err;
    double reference[nxoMaxChannels];
    spectra_->getValuesAny(std::int16_t(nearest), reference);
    for (int s = 0; s < nxoSpectrumBands; ++s) {
        const double band = destination.values[s] + reference[s];
        // Each band of the sum is clamped to 0 to 1.
        destination.values[s] = band < 0 ? 0 : (band > 1 ? 1 : band);
    }
    return nxoNoErr;
}

} // namespace nxo

nxo::ColorSpaceConverter* nxoColorConverterForFile(const char* name)
{
    // Null or empty names share the default converter and never enter the registry.
    if (!name || !name[0])
        return nxo::nxoDefaultColorConverter();
    if (std::strlen(name) >= maxNameLength)
        return nullptr;
    auto& converters = registry();
    const auto found = converters.find(name);
    if (found != converters.end())
        return found->second.get();
    auto* converter = new (std::nothrow) DefaultColorSpaceConverter;
    if (!converter)
        return nullptr;
    // Registered before its spectra load, so an unreadable chart still leaves a cached converter
    // that falls back to synthetic tables.
    converters[name].reset(converter);
    if (TestChartDataImplementation* spectra = loadSpectra(name))
        converter->loadTables(spectra);
    return converter;
}

nxo::ColorSpaceConverter* nxoRGBProfileConverterForFile(const char* profilePath, const char* spectralFile)
{
    if (!profilePath || std::strlen(profilePath) >= maxNameLength)
        return nullptr;
    auto& converters = registry();
    // A cache hit returns the first converter built for this path, whatever spectralFile is passed
    // now.
    const auto found = converters.find(profilePath);
    if (found != converters.end())
        return found->second.get();
    std::unique_ptr<RGBProfileConverter> converter(new (std::nothrow) RGBProfileConverter);
    // A profile that cannot be opened is not cached; the unique_ptr frees the converter, so a
    // later call tries again.
    if (!converter || !converter->open(profilePath))
        return nullptr;
    if (spectralFile && spectralFile[0] && std::strlen(spectralFile) < maxNameLength)
        if (TestChartDataImplementation* spectra = loadSpectra(spectralFile))
            converter->loadTables(spectra);
    // The raw pointer is taken before the move empties converter.
    RGBProfileConverter* kept = converter.get();
    converters[profilePath] = std::move(converter);
    return kept;
}
