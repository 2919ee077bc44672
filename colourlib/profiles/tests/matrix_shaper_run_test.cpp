// Exact 8-bit matrix/TRC runs on processors with AVX2 take it for whole
// groups of eight pixels: both paths give the same bytes, whatever the
// run's length, strides and pixels.
#include "profiles/NxoMatrixShaperRun.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoRunGrid.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string icc = "/usr/share/color/icc/";

struct Case {
    std::string source;
    std::string destination;
};

// The transform's matrix/TRC run (media-relative), made by its first long
// run.
struct Made {
    NxoTransform* transform = nullptr;
    const NxoMatrixShaperRun* run = nullptr;
};

Made makeRun(const Case& c)
{
    NxoFileSpec specs[2];
    nxoFileSpecFromPath(&specs[0], c.source.c_str());
    nxoFileSpecFromPath(&specs[1], c.destination.c_str());
    const std::int16_t intents[2] = {1, 1};
    Made made;
    made.transform = nxoCreateTransform();
    if (nxoBuildTransformFromFiles(made.transform, 0, 0, 2, specs, intents) != nxoNoErr)
        return made;
    std::vector<std::uint16_t> words(3 * nxoRunGridSampleRun);
    std::vector<std::uint16_t> out(words.size());
    nxoTranslatePixels(made.transform, nullptr, words.data(), out.data(), nxoRunGridSampleRun, 3, 3, 0, 0, 2);
    if (made.transform->runGrid != nullptr)
        made.run = made.transform->runGrid->matrixShaper.get();
    return made;
}

// Random pixels, the stride's extra channels included.
std::vector<std::uint8_t> randomPixels(std::size_t count, std::size_t stride)
{
    std::mt19937 random(5);
    std::vector<std::uint8_t> v(count * stride);
    for (std::uint8_t& b : v)
        b = static_cast<std::uint8_t>(random() >> 24);
    return v;
}

// Runs of every length up to 40 (a block of eight, a part of one, pixels
// left to the narrow loop) and a long one (blocks of 256 and a part),
// packed and with an extra channel both ways, through either path; what the
// run leaves (extra channels) stays.
void expectSamePaths(const NxoMatrixShaperRun& run)
{
    for (const std::size_t stride : {std::size_t{3}, std::size_t{4}}) {
        std::vector<std::size_t> lengths;
        for (std::size_t n = 1; n <= 40; ++n)
            lengths.push_back(n);
        lengths.push_back(4099);
        for (const std::size_t n : lengths) {
            const std::vector<std::uint8_t> in = randomPixels(n, stride);
            std::vector<std::uint8_t> wide(in.size(), 7);
            std::vector<std::uint8_t> narrow(in.size(), 7);
            nxoMatrixShaperRunAllowAvx2(true);
            nxoMatrixShaperRunApply8(run, in.data(), stride, wide.data(), stride, n);
            nxoMatrixShaperRunAllowAvx2(false);
            nxoMatrixShaperRunApply8(run, in.data(), stride, narrow.data(), stride, n);
            nxoMatrixShaperRunAllowAvx2(true);
            ASSERT_EQ(wide, narrow) << n << " pixels, stride " << stride;
        }
    }
}

// Pairs whose TRCs are a gamma, a table and a curve with a linear toe (the
// steps of the bytes crowd differently, and so do the pixels done again).
TEST(MatrixShaperRun, WideAndNarrowExactRunsGiveTheSameBytes)
{
    const Case cases[] = {
        {icc + "colord/sRGB.icc", icc + "colord/AdobeRGB1998.icc"},
        {icc + "colord/AdobeRGB1998.icc", icc + "colord/sRGB.icc"},
        {icc + "colord/ProPhotoRGB.icc", icc + "colord/sRGB.icc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " to " + c.destination);
        const Made made = makeRun(c);
        ASSERT_NE(made.run, nullptr);
        EXPECT_TRUE(made.run->exact8);
        expectSamePaths(*made.run);
        nxoDeleteTransform(made.transform);
    }
}

// A display whose measured table wiggles within noise of monotone keeps the
// run for bytes and words, its words evaluated where its inverse leaps
// (curve_fixtures_oracle_test judges what they land on).
TEST(MatrixShaperRun, TablesWithNoiseKeepTheRun)
{
    const Made made = makeRun({icc + "colord/sRGB.icc", toneCurveProfile("noisy_rgb", false, noisyToneCurve())});
    ASSERT_NE(made.run, nullptr);
    EXPECT_TRUE(made.transform->runGrid->matrixShaperBytes || made.run->exact8);
    EXPECT_TRUE(made.transform->runGrid->matrixShaperWords);
    nxoDeleteTransform(made.transform);
}

// A display that saturates (a 256-entry table that droops from 0.97 to
// 0.9, whose inverse jumps where the droop begins) takes the run for bytes
// (exact: run_grid_test checks them on a lattice), not for words; the wide
// and narrow paths give the same bytes: the sampled chain's bytes would cost
// about as much as LittleCMS's whole run.
TEST(MatrixShaperRun, TablesThatTurnTakeTheRunForBytes)
{
    for (const std::string name : {"saturating_256", "saturating_noisy_4096"}) {
        SCOPED_TRACE(name);
        const auto fixture = std::find_if(toneCurveFixtures().begin(), toneCurveFixtures().end(),
                                          [&name](const ToneCurveFixture& f) { return f.name == name; });
        ASSERT_NE(fixture, toneCurveFixtures().end());
        const Made made = makeRun({icc + "colord/sRGB.icc", toneCurveProfile(name + "_rgb", false, fixture->curve)});
        ASSERT_NE(made.run, nullptr);
        EXPECT_TRUE(made.run->exact8);
        EXPECT_NE(made.run->turning[0], nullptr);
        EXPECT_FALSE(made.transform->runGrid->matrixShaperWords);
        expectSamePaths(*made.run);
        nxoDeleteTransform(made.transform);
    }
}

// A Rec. 709 source, whose parametric curve's pieces meet 3.6 words apart
// by the rounding of its constants, takes the matrix/TRC run, exact bytes
// and all; so does it as destination. Held as older profiles hold it (b
// 0.0909: its pieces meet 8 words apart, a step, but one no byte shows), as
// destination it keeps the run for bytes, which are the single pixels'
// bytes at every level of every channel, and for words.
TEST(MatrixShaperRun, Rec709CurvesTakeTheRun)
{
    const ToneCurveTag rec709{{}, 3, {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081}};
    const std::string profile = toneCurveProfile("rec709", false, rec709);
    for (const Case& c : {Case{profile, icc + "colord/sRGB.icc"}, Case{icc + "colord/sRGB.icc", profile}}) {
        SCOPED_TRACE(c.source + " to " + c.destination);
        const Made made = makeRun(c);
        ASSERT_NE(made.run, nullptr);
        EXPECT_TRUE(made.run->exact8);
        nxoDeleteTransform(made.transform);
    }
    const ToneCurveTag older{{}, 3, {2.222, 0.909, 0.0909, 0.2222, 0.081}};
    const Made made = makeRun({icc + "colord/sRGB.icc", toneCurveProfile("rec709_older", false, older)});
    ASSERT_NE(made.run, nullptr);
    EXPECT_TRUE(made.run->exact8);
    EXPECT_TRUE(made.transform->runGrid->matrixShaperWords);
    std::vector<std::uint8_t> in = randomPixels(nxoRunGridSampleRun, 3);
    for (int level = 0; level < 256; ++level)
        for (std::size_t k = 0; k < 3; ++k)
            in[3 * static_cast<std::size_t>(level * 3 + static_cast<int>(k)) + k] = static_cast<std::uint8_t>(level);
    std::vector<std::uint8_t> runs(in.size());
    ASSERT_EQ(nxoTranslatePixels(made.transform, nullptr, in.data(), runs.data(), nxoRunGridSampleRun, 3, 3, 0, 0, 1),
              nxoNoErr);
    for (std::size_t i = 0; i < nxoRunGridSampleRun; ++i) {
        std::uint8_t single[3];
        ASSERT_EQ(nxoTranslatePixel(&in[3 * i], single, made.transform, 1), nxoNoErr);
        ASSERT_TRUE(std::equal(single, single + 3, &runs[3 * i])) << i;
    }
    nxoDeleteTransform(made.transform);
}

} // namespace
