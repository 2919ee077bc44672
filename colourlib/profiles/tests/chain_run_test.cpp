// Compiled chains through lookup tables against single pixels: where no
// curve of the chain is sampled, the compiled stages take the stages' own
// arithmetic, so every word is the stages' word.
#include "profiles/NxoChainRun.h"
#include "profiles/NxoChainRunParts.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string icc = "/usr/share/color/icc/";

struct Case {
    std::string source;
    std::string destination;
    int inputs;
    int outputs;
};

// Every word of an odd number of random pixels (a block's last pixel
// alone, a last four of one pixel), 8- and 16-bit: CMYK to a display (a
// grid of four inputs), CMYK to CMYK (two grids), Lab to CMYK (a grid of
// three inputs and four outputs).
void expectStagesWords()
{
    const Case cases[] = {
        {icc + "ghostscript/default_cmyk.icc", icc + "colord/sRGB.icc", 4, 3},
        {icc + "ghostscript/ps_cmyk.icc", icc + "ghostscript/default_cmyk.icc", 4, 4},
        {icc + "ghostscript/lab.icc", icc + "ghostscript/default_cmyk.icc", 3, 4},
    };
    constexpr std::size_t count = 301;
    for (const Case& c : cases) {
        NxoFileSpec specs[2];
        nxoFileSpecFromPath(&specs[0], c.source.c_str());
        nxoFileSpecFromPath(&specs[1], c.destination.c_str());
        const std::int16_t intents[2] = {1, 1};
        NxoTransform* t = nxoCreateTransform();
        ASSERT_EQ(nxoBuildTransformFromFiles(t, 0, 0, 2, specs, intents), nxoNoErr) << c.source;
        const std::unique_ptr<NxoChainRun> chain = nxoCompileChainRun(*t);
        ASSERT_NE(chain, nullptr) << c.source;
        std::mt19937 random(3);
        std::vector<std::uint16_t> words(count * static_cast<std::size_t>(c.inputs));
        std::vector<std::uint8_t> bytes(words.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            words[i] = static_cast<std::uint16_t>(random() & 0xffff);
            bytes[i] = static_cast<std::uint8_t>(random() & 0xff);
        }
        const std::size_t outs = count * static_cast<std::size_t>(c.outputs);
        std::vector<std::uint16_t> runWords(outs);
        std::vector<std::uint8_t> runBytes(outs);
        nxoChainRunApply16(*chain, words.data(), c.inputs, runWords.data(), c.outputs, count);
        nxoChainRunApply8(*chain, bytes.data(), c.inputs, runBytes.data(), c.outputs, count);
        std::vector<std::uint16_t> singleWords(outs);
        std::vector<std::uint8_t> singleBytes(outs);
        for (std::size_t i = 0; i < count; ++i) {
            const auto in = i * static_cast<std::size_t>(c.inputs);
            const auto out = i * static_cast<std::size_t>(c.outputs);
            ASSERT_EQ(nxoTranslatePixel(&words[in], &singleWords[out], t, 2), nxoNoErr);
            ASSERT_EQ(nxoTranslatePixel(&bytes[in], &singleBytes[out], t, 1), nxoNoErr);
        }
        EXPECT_EQ(runWords, singleWords) << c.source << " to " << c.destination;
        EXPECT_EQ(runBytes, singleBytes) << c.source << " to " << c.destination;
        nxoDeleteTransform(t);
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

// With the display's inverse TRCs sampled: bytes are the stages' own (near
// a byte's step too), words within one of theirs. CMYK and Lab to sRGB,
// random pixels and every grey.
void expectSampledInverses()
{
    const Case cases[] = {
        {icc + "ghostscript/default_cmyk.icc", icc + "colord/sRGB.icc", 4, 3},
        {icc + "ghostscript/lab.icc", icc + "colord/AdobeRGB1998.icc", 3, 3},
    };
    constexpr std::size_t count = 4001;
    for (const Case& c : cases) {
        NxoFileSpec specs[2];
        nxoFileSpecFromPath(&specs[0], c.source.c_str());
        nxoFileSpecFromPath(&specs[1], c.destination.c_str());
        const std::int16_t intents[2] = {1, 1};
        NxoTransform* t = nxoCreateTransform();
        ASSERT_EQ(nxoBuildTransformFromFiles(t, 0, 0, 2, specs, intents), nxoNoErr) << c.source;
        const std::unique_ptr<NxoChainRun> chain = nxoCompileSampledChainRun(*t);
        ASSERT_NE(chain, nullptr) << c.source;
        std::mt19937 random(5);
        std::vector<std::uint16_t> words(count * static_cast<std::size_t>(c.inputs));
        std::vector<std::uint8_t> bytes(words.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            const auto grey = static_cast<std::uint8_t>(i / static_cast<std::size_t>(c.inputs));
            bytes[i] = i < 256 * static_cast<std::size_t>(c.inputs) ? grey : static_cast<std::uint8_t>(random() & 0xff);
            words[i] = static_cast<std::uint16_t>(random() & 0xffff);
        }
        const std::size_t outs = count * static_cast<std::size_t>(c.outputs);
        std::vector<std::uint16_t> runWords(outs);
        std::vector<std::uint8_t> runBytes(outs);
        nxoChainRunApply16(*chain, words.data(), c.inputs, runWords.data(), c.outputs, count);
        nxoChainRunApply8(*chain, bytes.data(), c.inputs, runBytes.data(), c.outputs, count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto in = i * static_cast<std::size_t>(c.inputs);
            const auto out = i * static_cast<std::size_t>(c.outputs);
            std::uint16_t singleWords[3];
            std::uint8_t singleBytes[3];
            ASSERT_EQ(nxoTranslatePixel(&words[in], singleWords, t, 2), nxoNoErr);
            ASSERT_EQ(nxoTranslatePixel(&bytes[in], singleBytes, t, 1), nxoNoErr);
            for (std::size_t k = 0; k < 3; ++k) {
                ASSERT_EQ(runBytes[out + k], singleBytes[k]) << c.source << ", pixel " << i;
                ASSERT_NEAR(runWords[out + k], singleWords[k], 1) << c.source << ", pixel " << i;
            }
        }
        nxoDeleteTransform(t);
    }
}

TEST(ChainRun, SampledInversesKeepTheStagesBytes)
{
    expectSampledInverses();
    nxoChainRunAllowAvx2(false);
    expectSampledInverses();
    nxoChainRunAllowAvx2(true);
}

// Runs read words back over 65535 without dividing: every word must give
// the division's own bits.
TEST(ChainRun, WordsReadBackAsTheDivisionReadsThem)
{
    for (std::uint32_t w = 0; w <= 65535; ++w)
        ASSERT_EQ(nxoUnitOfWord(w), w / 65535.0) << w;
}

} // namespace
