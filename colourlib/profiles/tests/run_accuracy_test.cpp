// Runs of pixels keep the single-pixel result: over a representative subset
// of the installed profiles (matrix/shaper displays, log-encoded and
// extended-range RGB, grey, Ghostscript's CMYK printers and Lab, 8-bit Lab
// through tables among them), every intent of 0 to 3, random 8- and 16-bit
// colours of a run stray from the same colours taken one by one by at most
// CIEDE2000 0.5, and by 0.02 on average.
// bench_engine_run_accuracy sweeps every pair.
#include "profiles/NxoChainRun.h"
#include "profiles/NxoMatrixShaperRun.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/real_profiles_testutil.h"
#include "profiles/tests/run_accuracy_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string icc = "/usr/share/color/icc/";

struct Pair {
    std::string source;
    std::string destination;
};

const Pair pairs[] = {
    {icc + "colord/sRGB.icc", icc + "colord/AdobeRGB1998.icc"},
    {icc + "colord/ProPhotoRGB.icc", icc + "colord/sRGB.icc"},
    {icc + "CineonLog_M.icc", icc + "ghostscript/scrgb.icc"},
    {icc + "colord/sRGB.icc", icc + "ghostscript/default_cmyk.icc"},
    {icc + "ghostscript/default_cmyk.icc", icc + "colord/sRGB.icc"},
    {icc + "ghostscript/ps_cmyk.icc", icc + "ghostscript/default_cmyk.icc"},
    {icc + "Gray.icc", icc + "colord/sRGB.icc"},
    {icc + "colord/sRGB.icc", icc + "ghostscript/sgray.icc"},
    {icc + "colord/AdobeRGB1998.icc", icc + "ghostscript/lab.icc"},
    {icc + "ghostscript/lab.icc", icc + "colord/ProPhotoRGB.icc"},
    {icc + "ghostscript/lab.icc", icc + "ghostscript/lab.icc"},
};

TEST(RunAccuracy, RunsStayWithinSightOfSinglePixels)
{
    for (const Pair& p : pairs) {
        for (int intent = 0; intent <= 3; ++intent) {
            const RunAccuracy r = measureRunAccuracy(p.source, p.destination, intent, 2000);
            const std::string what = p.source + " -> " + p.destination + " intent " + std::to_string(intent);
            ASSERT_TRUE(r.built && r.measurable) << what;
            EXPECT_LE(r.sixteenBit.worst, 0.5) << what;
            EXPECT_LE(r.sixteenBit.mean(), 0.02) << what;
            EXPECT_LE(r.eightBit.worst, 0.5) << what;
            EXPECT_LE(r.eightBit.mean(), 0.02) << what;
        }
    }
}

// Into a negative device's display profiles (their tone curves fall, which
// no byte steps are found for), RGB and grey, sampled and parametric: runs
// keep the single-pixel result there too.
TEST(RunAccuracy, RunsIntoFallingCurvesStayWithinSightOfSinglePixels)
{
    for (const bool grey : {false, true}) {
        for (const bool parametric : {false, true}) {
            const std::string destination = fallingCurvesProfile(grey, parametric);
            for (int intent = 0; intent <= 3; ++intent) {
                const RunAccuracy r = measureRunAccuracy(icc + "colord/sRGB.icc", destination, intent, 2000);
                const std::string what = destination + " intent " + std::to_string(intent);
                ASSERT_TRUE(r.built && r.measurable) << what;
                EXPECT_LE(r.sixteenBit.worst, 0.5) << what;
                EXPECT_LE(r.sixteenBit.mean(), 0.02) << what;
                EXPECT_LE(r.eightBit.worst, 0.5) << what;
                EXPECT_LE(r.eightBit.mean(), 0.02) << what;
            }
        }
    }
}

// Whether runs take their AVX-512 paths, their AVX2 paths alone, or
// neither.
void allowVectors(int setting)
{
    nxoChainRunAllowAvx2(setting < 2);
    nxoChainRunAllowAvx512(setting == 0);
    nxoMatrixShaperRunAllowAvx2(setting < 2);
}

// The worst CIEDE2000 between runs and single pixels of every grey and
// random colours, 8- and 16-bit, for runs with each vector setting, the
// results read through the destination by LittleCMS.
template <typename Word>
double worstRunAgainstPixels(NxoTransform* t, const LabMeter& meter, bool grey)
{
    constexpr int levels = sizeof(Word) == 1 ? 256 : 65536;
    const int in = nxoTransformInputChannels(t);
    const int out = nxoTransformOutputChannels(t);
    const std::size_t count = levels + 2000;
    std::vector<Word> pixels(count * static_cast<std::size_t>(in));
    std::mt19937 random(31);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Word>(i < static_cast<std::size_t>(levels * in) ? i / in : random());
    std::vector<Word> singles(count * static_cast<std::size_t>(out));
    for (std::size_t i = 0; i < count; ++i)
        nxoTranslatePixel(&pixels[i * in], &singles[i * out], t, sizeof(Word));
    const auto lab = [&](const Word* w) {
        std::uint16_t words[4] = {};
        for (int k = 0; k < out; ++k)
            words[k] = static_cast<std::uint16_t>(w[k] * (sizeof(Word) == 1 ? 257 : 1));
        // The engine's grey word counts ink, LittleCMS's light.
        if (grey)
            words[0] = static_cast<std::uint16_t>(65535 - words[0]);
        return meter(words);
    };
    double worst = 0.0;
    for (int setting = 0; setting < 3; ++setting) {
        allowVectors(setting);
        std::vector<Word> runs(singles.size());
        nxoTranslatePixels(t, nullptr, pixels.data(), runs.data(), count, in, out, 0, 0, sizeof(Word));
        for (std::size_t i = 0; i < count; ++i)
            if (!std::equal(&runs[i * out], &runs[i * out] + out, &singles[i * out]))
                worst = std::max(worst, ciede2000(lab(&runs[i * out]), lab(&singles[i * out])));
    }
    allowVectors(0);
    return worst;
}

// Into the profiles of tone curves that turn, step or fall steeply (RGB and
// grey) from sRGB, and out of each (RGB) into sRGB and a printer: every
// grey and random colours of runs, whatever path they take, stray from
// single pixels by at most CIEDE2000 0.5. (16-bit runs once strayed by up
// to 17 in the 16 words below a parametric curve's step, and by up to 21
// into the droops.)
TEST(RunAccuracy, RunsThroughTurnsAndStepsKeepTheSinglePixels)
{
    for (const ToneCurveFixture& f : toneCurveFixtures()) {
        const std::string rgb = toneCurveProfile(f.name + "_rgb", false, f.curve);
        const Pair fixturePairs[] = {{icc + "colord/sRGB.icc", rgb},
                                     {icc + "colord/sRGB.icc", toneCurveProfile(f.name + "_grey", true, f.curve)},
                                     {rgb, icc + "colord/sRGB.icc"},
                                     {rgb, icc + "ghostscript/default_cmyk.icc"}};
        for (const Pair& p : fixturePairs) {
            SCOPED_TRACE(p.source + " -> " + p.destination);
            NxoFileSpec specs[2];
            nxoFileSpecFromPath(&specs[0], p.source.c_str());
            nxoFileSpecFromPath(&specs[1], p.destination.c_str());
            const std::int16_t intents[2] = {1, 1};
            const std::unique_ptr<NxoTransform, NxoErr (*)(NxoTransform*)> t(nxoCreateTransform(), nxoDeleteTransform);
            ASSERT_EQ(nxoBuildTransformFromFiles(t.get(), 0, 0, 2, specs, intents), nxoNoErr);
            const OpenedProfile destination(p.destination);
            const cmsUInt32Number type = cmsFormatterForColorspaceOfProfile(destination.lcms, 2, FALSE);
            const LabMeter meter(destination.lcms, type);
            ASSERT_TRUE(meter.usable());
            const bool grey = T_CHANNELS(type) == 1;
            EXPECT_LE(worstRunAgainstPixels<std::uint16_t>(t.get(), meter, grey), 0.5);
            EXPECT_LE(worstRunAgainstPixels<std::uint8_t>(t.get(), meter, grey), 0.5);
        }
    }
}

} // namespace
