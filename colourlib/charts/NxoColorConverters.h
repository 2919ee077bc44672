// Colour-space converters: objects that turn one colour into another of a
// different signature. The default converter uses the library's formulas and,
// for a spectral target, a table of reference spectra with their XYZ (the
// nearest reference spectrum plus a smooth correction). An RGB profile
// converter sends device colours through an ICC profile's transforms to and
// from its connection space (LittleCMS stands in for the library's own engine
// behind this class). Converters are made on request, registered under the
// file name they came from and live until the process ends.
#pragma once

#include "charts/NxoChartData.h"
#include "colour/NxoColorSpaceConverter.h"

#include <cstdint>

// One colour with its signature as the converters work on it (up to 36
// channels, so that spectra travel whole).
struct NxoChartColor {
    NxoSignature signature;
    double values[nxoMaxChannels];
};

namespace nxo {

// The default conversion with reference spectra of its own (a chart file's
// spectra, or the synthetic table).
class DefaultColorSpaceConverter : public ColorSpaceConverter {
public:
    DefaultColorSpaceConverter() = default;
    DefaultColorSpaceConverter(const DefaultColorSpaceConverter&) = delete;
    DefaultColorSpaceConverter& operator=(const DefaultColorSpaceConverter&) = delete;
    ~DefaultColorSpaceConverter() override;

    NxoSignature intermediateSignature(NxoSignature target) const override;
    NxoErr convert(nxoColorBase& destination, const nxoColorBase& source) override;

    // Takes a spectral set over as the reference spectra (null: the synthetic
    // table of 1296 entries) and computes their XYZ under D50.
    NxoErr loadTables(TestChartDataImplementation* spectra);
    const TestChartDataImplementation* spectra() const { return spectra_; }

protected:
    NxoErr defaultConvert(NxoChartColor& destination, const NxoChartColor& source);

private:
    TestChartDataImplementation* spectra_ = nullptr;
    TestChartDataImplementation* xyzTable = nullptr;
};

// The synthetic reference spectrum of entry 100 j + 10 i + k (i, j, k in
// 0..9): linear from i/9 at 380 nm to j/9 at 560 nm and on to k/9 at 730 nm.
void syntheticReferenceSpectrum(int entry, double* spectrum);
constexpr int syntheticReferenceCount = 1296;

} // namespace nxo

// Null or "" give the library's default converter (nxo::nxoDefaultColorConverter); another name the converter
// registered under it, or a new default converter whose reference spectra are
// loaded from that chart file (it stays registered without spectra when the
// file cannot be read). Null for a name of 1024 bytes or more.
nxo::ColorSpaceConverter* nxoColorConverterForFile(const char* name);
// The converter registered under the profile path, or a new one through the
// profile's transforms (null when the profile cannot be used; nothing is
// registered then), with reference spectra from spectralFile when given.
nxo::ColorSpaceConverter* nxoRGBProfileConverterForFile(const char* profilePath, const char* spectralFile);
