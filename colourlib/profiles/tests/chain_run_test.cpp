// Compiled chains through lookup tables against single pixels: where no
// curve of the chain is sampled, the compiled stages take the stages' own
// arithmetic, so every word is the stages' word.
#include "profiles/NxoChainRun.h"
#include "profiles/NxoChainRunParts.h"
#include "profiles/NxoLutTags.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoProfileTags.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string icc = "/usr/share/color/icc/";

struct Case {
    std::string source;
    std::string destination; // Lab where empty
    int inputs;
    int outputs;
};

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');

// A case's run and single pixels over the same pixels: random words and
// bytes (the bytes' first 256 pixels every grey, where asked).
struct Results {
    std::vector<std::uint16_t> runWords;
    std::vector<std::uint8_t> runBytes;
    std::vector<std::uint16_t> singleWords;
    std::vector<std::uint8_t> singleBytes;
};

Results runAndSingles(const Case& c, bool sampled, std::size_t count, bool greys)
{
    NxoFileSpec specs[2];
    nxoFileSpecFromPath(&specs[0], c.source.c_str());
    const bool toLab = c.destination.empty();
    if (!toLab)
        nxoFileSpecFromPath(&specs[1], c.destination.c_str());
    const std::int16_t intents[2] = {1, 1};
    const std::unique_ptr<NxoTransform, NxoErr (*)(NxoTransform*)> t(nxoCreateTransform(), nxoDeleteTransform);
    Results r;
    if (nxoBuildTransformFromFiles(t.get(), 0, toLab ? lab : 0, toLab ? 1 : 2, specs, intents) != nxoNoErr) {
        ADD_FAILURE() << c.source << " does not build";
        return r;
    }
    const std::unique_ptr<NxoChainRun> chain = sampled ? nxoCompileSampledChainRun(*t) : nxoCompileChainRun(*t);
    if (chain == nullptr) {
        ADD_FAILURE() << c.source << " does not compile";
        return r;
    }
    const auto inputs = static_cast<std::size_t>(c.inputs);
    const auto outputs = static_cast<std::size_t>(c.outputs);
    std::mt19937 random(3);
    std::vector<std::uint16_t> words(count * inputs);
    std::vector<std::uint8_t> bytes(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint16_t>(random() & 0xffff);
        bytes[i] = greys && i < 256 * inputs ? static_cast<std::uint8_t>(i / inputs)
                                             : static_cast<std::uint8_t>(random() & 0xff);
    }
    r.runWords.resize(count * outputs);
    r.runBytes.resize(count * outputs);
    r.singleWords.resize(count * outputs);
    r.singleBytes.resize(count * outputs);
    nxoChainRunApply16(*chain, words.data(), inputs, r.runWords.data(), outputs, count);
    nxoChainRunApply8(*chain, bytes.data(), inputs, r.runBytes.data(), outputs, count);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(nxoTranslatePixel(&words[i * inputs], &r.singleWords[i * outputs], t.get(), 2), nxoNoErr);
        EXPECT_EQ(nxoTranslatePixel(&bytes[i * inputs], &r.singleBytes[i * outputs], t.get(), 1), nxoNoErr);
    }
    return r;
}

// Every word of an odd number of random pixels (a last block of 41: five
// eights, then a four of one pixel), 8- and 16-bit: CMYK to a display (a
// grid of four inputs), CMYK to CMYK (two grids), Lab to CMYK (a grid of
// three inputs and four outputs).
void expectStagesWords()
{
    const Case cases[] = {
        {icc + "ghostscript/default_cmyk.icc", icc + "colord/sRGB.icc", 4, 3},
        {icc + "ghostscript/ps_cmyk.icc", icc + "ghostscript/default_cmyk.icc", 4, 4},
        {icc + "ghostscript/lab.icc", icc + "ghostscript/default_cmyk.icc", 3, 4},
    };
    for (const Case& c : cases) {
        const Results r = runAndSingles(c, false, 297, false);
        EXPECT_EQ(r.runWords, r.singleWords) << c.source << " to " << c.destination;
        EXPECT_EQ(r.runBytes, r.singleBytes) << c.source << " to " << c.destination;
    }
}

// Where the processor has AVX2 (and fused multiply-adds), the runs take
// blocks of channel rows.
TEST(ChainRun, TablesGiveTheStagesWords)
{
    expectStagesWords();
}

TEST(ChainRun, TablesGiveTheStagesWordsWithoutAvx2)
{
    nxoChainRunAllowAvx2(false);
    expectStagesWords();
    nxoChainRunAllowAvx2(true);
}

// Where the processor has AVX-512 too, its rows take eight pixels a vector;
// four with AVX2 alone.
TEST(ChainRun, TablesGiveTheStagesWordsWithAvx2Alone)
{
    nxoChainRunAllowAvx512(false);
    expectStagesWords();
    nxoChainRunAllowAvx512(true);
}

// A device-to-Lab profile whose grid is too large to copy (41 points a
// side, 68 921 points): runs in channel rows take it as the blocks of
// pixels do, and give the stages' words.
TEST(ChainRun, GridsTooLargeToCopyGiveTheStagesWords)
{
    constexpr int grid = 41;
    const std::string path = scratchPath("large_grid.icc");
    NxoFileSpec spec;
    ASSERT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), nxoNoErr);
    NxoProfile* p = nullptr;
    const NxoSignature rgb = nxoSig('R', 'G', 'B', ' ');
    ASSERT_EQ(nxoCreateProfile(&p, &spec, 0, nxoSig('s', 'c', 'n', 'r'), rgb, lab, 0, 0), nxoNoErr);
    EXPECT_EQ(nxoSetProfileDescription(p, "large grid"), nxoNoErr);
    EXPECT_EQ(nxoSetProfileCopyright(p, "No copyright"), nxoNoErr);
    EXPECT_EQ(nxoSetProfileXYZTag(p, nxoSig('w', 't', 'p', 't'), 96.42, 100.0, 82.49), nxoNoErr);
    // A curved table: lightness from the mean, a and b from differences.
    std::vector<std::uint16_t> table;
    for (int r = 0; r < grid; ++r)
        for (int g = 0; g < grid; ++g)
            for (int b = 0; b < grid; ++b) {
                const double x[3] = {r / (grid - 1.0), g / (grid - 1.0), b / (grid - 1.0)};
                const double values[3] = {std::pow((x[0] + x[1] + x[2]) / 3.0, 0.8),
                                          0.5 + 0.3 * std::sin(3.0 * (x[0] - x[1])),
                                          0.5 + 0.3 * std::sin(3.0 * (x[1] - x[2]))};
                for (double v : values)
                    table.push_back(static_cast<std::uint16_t>(std::lround(v * 65535.0)));
            }
    const NxoLut16Request forward{
        p, nxoSig('A', '2', 'B', '0'), rgb, nullptr, lab, nullptr, nullptr, grid, 256, table.data()};
    ASSERT_EQ(nxoSetProfileLut16FromCurves(&forward), nxoNoErr);
    ASSERT_EQ(nxoSaveProfile(p), nxoNoErr);
    nxoFreeProfile(p);
    const Results r = runAndSingles({path, "", 3, 3}, false, 301, false);
    EXPECT_EQ(r.runWords, r.singleWords);
    EXPECT_EQ(r.runBytes, r.singleBytes);
}

// With the display's inverse TRCs sampled: bytes are the stages' own (near
// a byte's step too), words within one of theirs. CMYK and Lab to sRGB,
// and Lab to a negative device whose tone curves fall (sampled and
// parametric) and to displays whose curves turn (their inverses jump);
// random pixels and every grey.
void expectSampledInverses()
{
    std::vector<Case> cases = {
        {icc + "ghostscript/default_cmyk.icc", icc + "colord/sRGB.icc", 4, 3},
        {icc + "ghostscript/lab.icc", icc + "colord/AdobeRGB1998.icc", 3, 3},
        {icc + "ghostscript/lab.icc", fallingCurvesProfile(false, false), 3, 3},
        {icc + "ghostscript/lab.icc", fallingCurvesProfile(false, true), 3, 3},
    };
    for (const ToneCurveFixture& f : toneCurveFixtures())
        cases.push_back({icc + "ghostscript/lab.icc", toneCurveProfile(f.name + "_rgb", false, f.curve), 3, 3});
    for (const Case& c : cases) {
        const Results r = runAndSingles(c, true, 4001, true);
        EXPECT_EQ(r.runBytes, r.singleBytes) << c.destination;
        for (std::size_t i = 0; i < r.runWords.size(); ++i)
            ASSERT_NEAR(r.runWords[i], r.singleWords[i], 1) << c.destination << ", value " << i;
    }
}

TEST(ChainRun, SampledInversesKeepTheStagesBytes)
{
    expectSampledInverses();
    nxoChainRunAllowAvx512(false);
    expectSampledInverses();
    nxoChainRunAllowAvx512(true);
    nxoChainRunAllowAvx2(false);
    expectSampledInverses();
    nxoChainRunAllowAvx2(true);
}

// A run of four channels larger than the caches streams its pixels out:
// it must write what the same pixels give in shorter runs, its last pixels
// (past the last four) included.
template <typename Word>
void expectStreamedAsShortRuns(const NxoChainRun& chain)
{
    constexpr std::size_t count = (std::size_t{1} << 20) + 41;
    constexpr std::size_t piece = 65536;
    std::mt19937 random(5);
    std::vector<Word> in(count * 4);
    for (Word& w : in)
        w = static_cast<Word>(random());
    std::vector<Word> whole(count * 4);
    std::vector<Word> pieces(count * 4);
    const auto apply = [&chain](const Word* from, Word* to, std::size_t n) {
        if constexpr (sizeof(Word) == 1)
            nxoChainRunApply8(chain, from, 4, to, 4, n);
        else
            nxoChainRunApply16(chain, from, 4, to, 4, n);
    };
    apply(in.data(), whole.data(), count);
    for (std::size_t done = 0; done < count; done += piece)
        apply(in.data() + 4 * done, pieces.data() + 4 * done, std::min(piece, count - done));
    EXPECT_EQ(whole, pieces) << sizeof(Word) * 8 << "-bit";
}

TEST(ChainRun, LargeRunsWriteWhatShortRunsWrite)
{
    NxoFileSpec specs[2];
    nxoFileSpecFromPath(&specs[0], (icc + "ghostscript/ps_cmyk.icc").c_str());
    nxoFileSpecFromPath(&specs[1], (icc + "ghostscript/default_cmyk.icc").c_str());
    const std::int16_t intents[2] = {1, 1};
    const std::unique_ptr<NxoTransform, NxoErr (*)(NxoTransform*)> t(nxoCreateTransform(), nxoDeleteTransform);
    ASSERT_EQ(nxoBuildTransformFromFiles(t.get(), 0, 0, 2, specs, intents), nxoNoErr);
    const std::unique_ptr<NxoChainRun> chain = nxoCompileChainRun(*t);
    ASSERT_NE(chain, nullptr);
    expectStreamedAsShortRuns<std::uint8_t>(*chain);
    expectStreamedAsShortRuns<std::uint16_t>(*chain);
}

// Runs read words back over 65535 without dividing: every word must give
// the division's own bits.
TEST(ChainRun, WordsReadBackAsTheDivisionReadsThem)
{
    for (std::uint32_t w = 0; w <= 65535; ++w)
        ASSERT_EQ(nxoUnitOfWord(w), w / 65535.0) << w;
}

} // namespace
