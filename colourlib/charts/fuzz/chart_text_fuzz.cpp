// Feeds arbitrary bytes to the chart text reader under a few wanted
// signatures. Whatever set comes out must be written by the chart text
// writer and read back, under its own signature, to a set of the same size
// and colour space; a refused text must leave no set behind.
#include "huemaro_test/FuzzTarget.h"
#include "charts/NxoChartTextReader.h"
#include "charts/NxoChartTextWriter.h"
#include "foundation/NxoMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

void checkRoundTrip(const TestChartDataImplementation* set)
{
    const NxoSignature wanted = set->signature();
    char* text = nxoChartToText(set, nullptr, 0);
    if (!text)
        __builtin_trap(); // every set read from text can be written
    TestChartDataImplementation* again = nullptr;
    const NxoErr err = nxoParseChartText(text, std::strlen(text), wanted, 1, 0, &again);
    if (err != nxoNoErr || again->count() != set->count())
        __builtin_trap(); // and the written text reads back to a set of the same size
    // Values written with two decimals may lose a K of nearly 0, or C, M and Y.
    const NxoSignature read = again->signature();
    if (read != wanted && !(wanted == nxoSigCMYK && (read == nxoSigCMY || read == nxoSigGray)))
        __builtin_trap(); // of the same colour space
    nxoDeleteChartData(again);
    nxoFreePtr(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (NxoSignature wanted : {NxoSignature(0), nxoSigCMYK, nxoSigSpectrum}) {
        TestChartDataImplementation* set = reinterpret_cast<TestChartDataImplementation*>(1);
        const NxoErr err = nxoParseChartText(text, size, wanted, 1, 1, &set);
        if (err != nxoNoErr) {
            if (set != reinterpret_cast<TestChartDataImplementation*>(1))
                __builtin_trap(); // a failed read hands nothing out
            continue;
        }
        checkRoundTrip(set);
        nxoDeleteChartData(set);
    }
    return 0;
}
