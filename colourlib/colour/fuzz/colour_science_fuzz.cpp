// Feeds arbitrary doubles (NaN, infinities, denormals, huge values) to the
// adaptation, colour-temperature, colour-difference and appearance
// functions. Each must return its documented code and keep its promise of
// finite results; a broken promise stops the run.
#include "huemaro_test/FuzzTarget.h"
#include "colour/NxoChromaticAdaptation.h"
#include "colour/NxoCiecam97s.h"
#include "colour/NxoColourDifference.h"
#include "colour/NxoIlluminantSpectra.h"
#include "colour/NxoRlabLlab.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int valueCount = 12;

void require(bool promise)
{
    if (!promise)
        std::abort();
}

bool finite(const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

void adaptation(const double* v, int type)
{
    double source[3] = {v[0], v[1], v[2]};
    double destination[3] = {v[3], v[4], v[5]};
    NxoChromaticAdaptation a;
    const NxoErr err = a.setTransform(type, source, destination, v[6]);
    require(err == 0 || err == 20701);
    double m[9];
    a.matrix(m);
    require(finite(m, 9));
    a.setSourceWhite(v, type % 2 == 0);
    a.setDestinationWhite(v + 3);
    a.setDegree(v[6]);
    a.matrix(m);
    require(finite(m, 9));
    double out[3];
    nxoAdaptBetweenWhites(nxoSigLab, nxoSigXYZ, v, v + 3, v + 6, out, type);
    nxoAdaptationTypeOfMatrix(v);
}

void differences(const double* v)
{
    for (int type = 0; type <= 4; ++type) {
        require(std::isfinite(nxoColorDifference(type, nxoSigLab, v, v + 3)));
        require(std::isfinite(nxoColorDifferenceSquared(type, nxoSigXYZ, v + 6, v + 9)));
    }
    require(std::isfinite(nxoCIE94Weighted(nxoSigLab, v, v + 3, 2, 1, 1)));
    require(std::isfinite(nxoCMC(nxoSigLCh, v + 3, v, 1.5, 1)));
}

void appearance(const double* v, int medium, int surround)
{
    NxoViewingConditions conditions;
    nxoSetViewingConditions(&conditions, v + 3, v[9], v[10], medium, surround);
    double out[3];
    const NxoTriple jch = nxoCiecam97sForward(v[0], v[1], v[2], v[9], v[3], v[4], v[5], v[10], 0.69, 1, 1);
    require(finite(jch.data(), 3));
    const NxoTriple xyz = nxoCiecam97sInverse(v[0], v[1], v[2], v[9], v[3], v[4], v[5], v[10], 0.59, 0.95, 0.9);
    require(finite(xyz.data(), 3));
    const NxoErr codes[] = {
        nxoAppearance97FromSignature(nxoSigLab, v + 6, v, &conditions, out),
        nxoAppearance97ToSignature(v[0], v[1], v[2], &conditions, nxoSigXYZ, v + 6, out),
        nxoRlabForward(nxoSigLab, v + 6, v, &conditions, out),
        nxoRlabInverse(v[0], v[1], v[2], &conditions, nxoSigLab, v + 6, out),
        nxoLlabForward(nxoSigXYZ, v + 6, v, &conditions, out),
        nxoLlabInverse(v[0], v[1], v[2], &conditions, nxoSigLab, v + 6, out),
    };
    for (NxoErr err : codes)
        require(err == 0 || err == 20003 || err == 20701);
    require(finite(out, 3));
}

void temperature(const double* v, int kelvin)
{
    double spectrum[nxoSpectrumBands];
    if (nxoIlluminantSpectrumForCCT(spectrum, kelvin) == 0)
        require(finite(spectrum, nxoSpectrumBands));
    NxoColorValues colour{};
    std::memcpy(colour.v, v, 3 * sizeof(double));
    const int cct = nxoCorrelatedColorTemperature(nxoSigXYZ, colour);
    require(cct >= 1000 && cct <= 24900);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    double v[valueCount] = {};
    std::memcpy(v, data, size < sizeof v ? size : sizeof v);
    const std::uint8_t selector = size > sizeof v ? data[sizeof v] : 0;
    adaptation(v, selector % 8);
    differences(v);
    appearance(v, 1 + selector % 3, 1 + (selector / 3) % 3);
    std::int32_t kelvin = 0;
    if (size >= sizeof v + 5)
        std::memcpy(&kelvin, data + sizeof v + 1, sizeof kelvin);
    temperature(v, kelvin);
    return 0;
}
