// The default converter: equal signatures copy; spectra meet the other
// spaces through XYZ under D50 and the default weights; everything else goes
// through the general colour converter. A spectral target is built from the
// reference spectrum nearest in XYZ plus a smooth correction (the basis
// spectra), limited to 0..1. The references are the synthetic ramps below,
// made on the first spectral conversion.
#include "colour/NxoColorSpaceConverter.h"

#include "colour/NxoColorConversion.h"
#include "colour/NxoSpectral.h"
#include "colour/NxoSpectralReconstruction.h"

#include <algorithm>
#include <vector>

namespace nxo {

namespace {

// Entry 100 j + 10 i + k (i, j, k in 0..9) runs linearly from i/9 at 380 nm
// to j/9 at 560 nm (band 18) and on to k/9 at 730 nm (band 35).
constexpr int syntheticSteps = 10;
constexpr int syntheticCount = syntheticSteps * syntheticSteps * syntheticSteps;

class DefaultColorSpaceConverter : public ColorSpaceConverter {
public:
    NxoSignature intermediateSignature(NxoSignature) const override { return nxoSigXYZ; }
    NxoErr convert(nxoColorBase& destination, const nxoColorBase& source) override;

private:
    void buildReferences();
    NxoErr spectrumForXYZ(const double* xyz, double* spectrum);

    std::vector<double> mSpectra; // 36 doubles per reference
    std::vector<double> mXYZ;     // 3 doubles per reference
};

void DefaultColorSpaceConverter::buildReferences()
{
    mSpectra.assign(std::size_t(syntheticCount) * nxoSpectrumBands, 0.0);
    mXYZ.assign(std::size_t(syntheticCount) * 3, 0.0);
    for (int j = 0; j < syntheticSteps; ++j)
        for (int i = 0; i < syntheticSteps; ++i)
            for (int k = 0; k < syntheticSteps; ++k) {
                const int entry = 100 * j + 10 * i + k;
                double* s = &mSpectra[std::size_t(entry) * nxoSpectrumBands];
                for (int band = 0; band < 18; ++band)
                    s[band] = (1.0 - band / 18.0) * i / 9.0 + (band / 18.0) * j / 9.0;
                for (int band = 18; band < nxoSpectrumBands; ++band)
                    s[band] = (1.0 - (band - 18) / 17.0) * j / 9.0 + ((band - 18) / 17.0) * k / 9.0;
                nxoSpectrumToXYZ(s, nullptr, nullptr, &mXYZ[std::size_t(entry) * 3], nullptr);
            }
}

NxoErr DefaultColorSpaceConverter::spectrumForXYZ(const double* xyz, double* spectrum)
{
    if (mSpectra.empty())
        buildReferences();
    int nearest = 0;
    double nearestDistance = 1e20;
    for (int entry = 0; entry < syntheticCount; ++entry) {
        const double* ref = &mXYZ[std::size_t(entry) * 3];
        double distance = 0.0;
        for (int c = 0; c < 3; ++c)
            distance += (xyz[c] - ref[c]) * (xyz[c] - ref[c]);
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = entry;
        }
    }
    const double* ref = &mXYZ[std::size_t(nearest) * 3];
    const double difference[3] = {xyz[0] - ref[0], xyz[1] - ref[1], xyz[2] - ref[2]};
    const NxoErr err = nxoColorToSpectrumBasis(nxoSigXYZ, difference, spectrum);
    const double* reference = &mSpectra[std::size_t(nearest) * nxoSpectrumBands];
    for (int band = 0; band < nxoSpectrumBands; ++band)
        spectrum[band] = std::clamp(spectrum[band] + reference[band], 0.0, 1.0);
    return err;
}

NxoErr DefaultColorSpaceConverter::convert(nxoColorBase& destination, const nxoColorBase& source)
{
    NxoSignature from = source.signature();
    NxoSignature to = destination.signature();
    if (from == to) {
        const int n = std::min<int>(source.channelCount(), destination.capacity());
        for (int i = 0; i < n; ++i)
            destination.data()[i] = source.data()[i];
        return nxoNoErr;
    }
    NxoColorValues in{};
    std::copy_n(source.data(), std::min(10, source.capacity()), in.v);
    if (from == nxoSigSpectrum) {
        NxoErr err = nxoSpectrumToXYZ(source.data(), nullptr, nullptr, in.v, nullptr);
        if (err)
            return err;
        from = nxoSigXYZ;
    }
    const bool spectralTarget = to == nxoSigSpectrum;
    if (spectralTarget) {
        if (destination.capacity() < nxoSpectrumBands)
            return nxoErrBadArgument;
        to = nxoSigXYZ;
    }
    NxoColorValues out{};
    NxoErr err = nxoConvertColor(from, in, to, &out);
    if (spectralTarget) {
        const NxoErr spectrumErr = spectrumForXYZ(out.v, destination.data());
        return err ? err : spectrumErr;
    }
    const int n = std::min<int>({destination.channelCount(), destination.capacity(), 16});
    std::copy_n(out.v, n, destination.data());
    return err;
}

} // namespace

ColorSpaceConverter* nxoDefaultColorConverter()
{
    static DefaultColorSpaceConverter converter;
    return &converter;
}

} // namespace nxo
