// Feeds arbitrary bytes to the ink measurement text reader. Whatever ink it
// takes must keep spectra of 36 finite values, and must come back the same
// from its parameter-tree form.
#include "huemaro_test/FuzzTarget.h"
#include "print/NxoInkFiles.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void checkSpectrum(const spectralInk& ink, bool present, NxoErr (spectralInk::*get)(double*, int) const)
{
    if (!present)
        return;
    double values[nxoSpectrumBands];
    if ((ink.*get)(values, nxoSpectrumBands) != nxoNoErr)
        __builtin_trap();
    for (double v : values)
        if (!std::isfinite(v))
            __builtin_trap(); // only numbers that read as finite are taken
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    spectralInk ink;
    const NxoErr err = nxoParseInkText(reinterpret_cast<const char*>(data), size, &ink);
    if (err != nxoNoErr && err != nxoErrInkIncomplete)
        __builtin_trap(); // the text reader knows no other outcome
    if ((err == nxoNoErr) != (ink.hasInkSample() && ink.hasPaper()))
        __builtin_trap();
    if (ink.sampleVector().count() != (ink.hasInkSample() ? nxoSpectrumBands : 0)
        || ink.paperSize() != (ink.hasPaper() ? nxoSpectrumBands : 0))
        __builtin_trap(); // whole spectra or none
    checkSpectrum(ink, ink.hasInkSample(), &spectralInk::getInkSample);
    checkSpectrum(ink, ink.hasPaper(), &spectralInk::getPaper);
    if (std::strlen(ink.inkName()) >= nxoInkNameSize || std::strchr(ink.inkName(), '"'))
        __builtin_trap();

    NxoParamTree* tree = nxoParamTreeNew();
    if (!tree)
        return 0;
    spectralInk back;
    if (ink.writeInk(tree, 1, 1, 0, 1) != nxoNoErr || back.readInk(tree, nxoSpectrumBands, 1, 1) != nxoNoErr)
        __builtin_trap(); // an ink read from text has a tree form that reads back
    double a[nxoSpectrumBands] = {};
    double b[nxoSpectrumBands] = {};
    ink.getInkSample(a, nxoSpectrumBands);
    back.getInkSample(b, nxoSpectrumBands);
    for (int k = 0; k < nxoSpectrumBands; ++k)
        if (std::fabs(a[k] - b[k]) > 1e-12 * (1 + std::fabs(a[k])))
            __builtin_trap();
    if (std::strcmp(ink.inkName(), back.inkName()) != 0 || std::strcmp(ink.paperName(), back.paperName()) != 0)
        __builtin_trap();
    nxoParamTreeDispose(tree, 1);
    return 0;
}
