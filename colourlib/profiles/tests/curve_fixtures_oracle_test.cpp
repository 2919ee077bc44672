// Display profiles whose tone curves are hard to invert -- a noisy table, a
// parametric curve whose pieces meet a few words apart by the rounding of
// its constants (Rec. 709), one that steps down and turns, concave and steep
// ones, one that steps up, and measured tables of every kind (dips, droops,
// plateaus, noise) -- as the destination of sRGB at the media-relative
// intent, judged against LittleCMS on every path a pixel may take: single
// pixels, the compiled chain (runs before any long one) and the faster
// paths made by a long run, 8-bit and 16-bit. Every grey and a grid of
// colours land, read back through the profile by LittleCMS, at most
// CIEDE2000 0.25 farther from the colour asked for than LittleCMS's own
// transform puts them (its words taken to bytes as the engine takes them;
// a measured table's words 0.4), unless within a word or byte of them in
// every channel, and runs stray from single pixels by at most 0.5.
#include "profiles/NxoProfile.h"
#include "profiles/NxoRunGrid.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/lcms_oracle_testutil.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string srgb = "/usr/share/color/icc/colord/sRGB.icc";

struct Fixture {
    std::string name;
    ToneCurveTag curve;
    // How much farther from the colour asked for than LittleCMS a pixel
    // may land, 8-bit and 16-bit. A measured table's bytes are the high
    // bytes of words that land on one fold of its noise or another, as
    // LittleCMS's do on another: only their runs are judged, beside single
    // pixels.
    double bytesBound = 0.25;
    double wordsBound = 0.25;
};

const std::vector<Fixture>& fixtures()
{
    static const std::vector<Fixture> all = [] {
        std::vector<Fixture> made = {
            {"noisy_table", noisyToneCurve()},
            // Rec. 709: its pieces meet 3.6 words apart at d.
            {"rec709", {{}, 3, {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081}}},
            // Rec. 709 as older profiles hold it: its pieces meet 8 words apart.
            {"rec709_older", {{}, 3, {2.222, 0.909, 0.0909, 0.2222, 0.081}}},
            // x - 0.02 up to 0.08 below d = 0.1, then from 0.0063 as x^2.2.
            {"step_down_turning", {{}, 4, {2.2, 1.0, 0.0, 1.0, 0.1, 0.0, -0.02}}},
            {"gamma_0_45", {{}, 0, {0.45}}},
            {"type1_gamma_0_5", {{}, 1, {0.5, 1.0, 0.0}}},
            // 1000 x, at 1 from x = 0.001.
            {"type1_steep", {{}, 1, {1.0, 1000.0, 0.0}}},
            // 0.9 x below 1, 1 at 1.
            {"step_up_at_one", {{}, 3, {1.0, 1.0, 0.0, 0.9, 1.0}}},
        };
        for (const ToneCurveFixture& f : measuredTableFamilies(false))
            made.push_back({f.name, f.curve, HUGE_VAL, 0.4});
        return made;
    }();
    return all;
}

// Every grey and a grid of 20 levels a channel, as 16-bit words.
std::vector<std::uint16_t> judgedPixels()
{
    std::vector<std::uint16_t> words;
    for (int s = 0; s < 256; ++s)
        words.insert(words.end(), 3, static_cast<std::uint16_t>(s * 257));
    for (int r = 0; r < 20; ++r)
        for (int g = 0; g < 20; ++g)
            for (int b = 0; b < 20; ++b)
                for (const int level : {r, g, b})
                    words.push_back(static_cast<std::uint16_t>(std::lround(level * 255.0 / 19.0) * 257));
    return words;
}

template <typename Word>
std::vector<Word> asWidth(const std::vector<std::uint16_t>& words)
{
    std::vector<Word> pixels(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        pixels[i] = static_cast<Word>(sizeof(Word) == 1 ? words[i] / 257 : words[i]);
    return pixels;
}

template <typename Word>
std::uint16_t wordOf(Word w)
{
    return static_cast<std::uint16_t>(w * (sizeof(Word) == 1 ? 257 : 1));
}

struct Judge {
    const LabMeter& asked;
    const LabMeter& meter;
    // How much farther from the colour asked for than LittleCMS's pixel.
    double excess(const std::uint16_t* in, const std::uint16_t* ours, const std::uint16_t* theirs) const
    {
        const cmsCIELab target = asked(in);
        return ciede2000(meter(ours), target) - ciede2000(meter(theirs), target);
    }
};

// Pixels of one width, each path's results beside LittleCMS's and the
// runs' beside single pixels; a long run of random pixels in between makes
// the faster paths.
template <typename Word>
void judgeWidth(const std::string& name, NxoTransform* t, cmsHPROFILE source, cmsHPROFILE destination,
                const Judge& judge, double bound)
{
    const std::vector<std::uint16_t> words = judgedPixels();
    const std::vector<Word> in = asWidth<Word>(words);
    const std::size_t count = in.size() / 3;
    // LittleCMS's words, as bytes taken as the engine takes them (their
    // high byte) where the pixels are bytes.
    const cmsUInt32Number type = sizeof(Word) == 1 ? TYPE_RGB_8 : TYPE_RGB_16;
    cmsHTRANSFORM lcms =
        cmsCreateTransform(source, type, destination, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, lcmsExact);
    ASSERT_NE(lcms, nullptr);
    std::vector<std::uint16_t> theirWords(in.size());
    cmsDoTransform(lcms, in.data(), theirWords.data(), static_cast<cmsUInt32Number>(count));
    cmsDeleteTransform(lcms);
    std::vector<Word> theirs(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        theirs[i] = static_cast<Word>(sizeof(Word) == 1 ? theirWords[i] >> 8 : theirWords[i]);
    const int format = static_cast<int>(sizeof(Word));
    std::vector<Word> singles(in.size());
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(nxoTranslatePixel(&in[3 * i], &singles[3 * i], t, format), nxoNoErr);
    const auto check = [&](const char* path, const std::vector<Word>& out, bool run) {
        int beyond = 0;
        double worst = -HUGE_VAL;
        std::size_t worstAt = 0;
        double strayed = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint16_t asked[3], ours[3], lcmsWords[3], single[3];
            for (std::size_t k = 0; k < 3; ++k) {
                asked[k] = wordOf(in[3 * i + k]);
                ours[k] = wordOf(out[3 * i + k]);
                lcmsWords[k] = wordOf(theirs[3 * i + k]);
                single[k] = wordOf(singles[3 * i + k]);
            }
            // A word or byte from LittleCMS's in every channel is the
            // rounding of the words between the stages, not the curve.
            bool apart = false;
            for (std::size_t k = 0; k < 3; ++k)
                apart = apart || std::abs(int{out[3 * i + k]} - int{theirs[3 * i + k]}) > 1;
            const double e = apart ? judge.excess(asked, ours, lcmsWords) : 0.0;
            beyond += e > bound ? 1 : 0;
            if (e > worst) {
                worst = e;
                worstAt = i;
            }
            if (run)
                strayed = std::max(strayed, ciede2000(judge.meter(ours), judge.meter(single)));
        }
        const std::size_t w = 3 * worstAt;
        std::printf("%s %zu-bit %s: %d beyond, worst %.3f, runs %.3f\n", name.c_str(), 8 * sizeof(Word), path, beyond,
                    worst, strayed);
        EXPECT_EQ(beyond, 0) << path << ": worst " << worst << " beyond LittleCMS at " << +in[w] << " " << +in[w + 1]
                             << " " << +in[w + 2] << ": " << +out[w] << " " << +out[w + 1] << " " << +out[w + 2]
                             << ", LittleCMS " << +theirs[w] << " " << +theirs[w + 1] << " " << +theirs[w + 2];
        EXPECT_LE(strayed, 0.5) << path << ": runs beside single pixels";
    };
    check("single pixels", singles, false);
    std::vector<Word> runs(in.size());
    ASSERT_EQ(nxoTranslatePixels(t, nullptr, in.data(), runs.data(), count, 3, 3, 0, 0, format), nxoNoErr);
    check("compiled chain", runs, true);
    std::vector<Word> noise(3 * nxoRunGridSampleRun);
    std::mt19937 random(11);
    for (Word& n : noise)
        n = static_cast<Word>(random());
    std::vector<Word> ignored(noise.size());
    nxoTranslatePixels(t, nullptr, noise.data(), ignored.data(), nxoRunGridSampleRun, 3, 3, 0, 0, format);
    ASSERT_EQ(nxoTranslatePixels(t, nullptr, in.data(), runs.data(), count, 3, 3, 0, 0, format), nxoNoErr);
    check("fast run", runs, true);
}

std::unique_ptr<NxoTransform, NxoErr (*)(NxoTransform*)> transformOf(NxoProfile* source, NxoProfile* destination)
{
    std::unique_ptr<NxoTransform, NxoErr (*)(NxoTransform*)> t(nxoCreateTransform(), nxoDeleteTransform);
    NxoProfile* chain[2] = {source, destination};
    const std::int16_t intents[2] = {1, 1};
    if (nxoBuildTransform(t.get(), 0, 0, 2, chain, intents) != nxoNoErr)
        t.reset();
    return t;
}

TEST(CurveFixturesOracle, EveryPathLandsAsNearAsLittleCmsAndRunsKeepSinglePixels)
{
    const OpenedProfile source(srgb);
    const LabMeter asked(source.lcms, TYPE_RGB_16);
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        const OpenedProfile destination(toneCurveProfile(f.name, false, f.curve));
        ASSERT_NE(destination.ours, nullptr);
        const LabMeter meter(destination.lcms, TYPE_RGB_16);
        const Judge judge{asked, meter};
        {
            SCOPED_TRACE("8-bit");
            const auto t = transformOf(source.ours, destination.ours);
            ASSERT_NE(t, nullptr);
            judgeWidth<std::uint8_t>(f.name, t.get(), source.lcms, destination.lcms, judge, f.bytesBound);
        }
        {
            SCOPED_TRACE("16-bit");
            const auto t = transformOf(source.ours, destination.ours);
            ASSERT_NE(t, nullptr);
            judgeWidth<std::uint16_t>(f.name, t.get(), source.lcms, destination.lcms, judge, f.wordsBound);
        }
    }
}

// Linear RGB on the display's own primaries into measured tables of every
// kind and amount: each channel's word, in a run that takes the fastest
// path and as a single pixel, gives a value within 0.0005 of the nearest any
// word reaches to the linear value asked for.
TEST(CurveFixturesOracle, MeasuredTablesLandNearestTheValueInRunsAndSinglePixels)
{
    const OpenedProfile source(toneCurveProfile("linear", false, {{}, 0, {1.0}}));
    ASSERT_NE(source.ours, nullptr);
    std::vector<std::uint16_t> in(3 * nxoRunGridSampleRun);
    for (std::size_t i = 0; i < nxoRunGridSampleRun; ++i) {
        in[3 * i] = static_cast<std::uint16_t>(i);
        in[3 * i + 1] = static_cast<std::uint16_t>(i * 40503u);
        in[3 * i + 2] = static_cast<std::uint16_t>(i * 12345u + 777u);
    }
    for (const ToneCurveFixture& f : measuredTableFamilies(true)) {
        SCOPED_TRACE(f.name);
        const OpenedProfile destination(toneCurveProfile(f.name, false, f.curve));
        ASSERT_NE(destination.ours, nullptr);
        const auto t = transformOf(source.ours, destination.ours);
        ASSERT_NE(t, nullptr);
        const WordValues nearest(f.curve.entries);
        std::vector<std::uint16_t> runs(in.size());
        ASSERT_EQ(nxoTranslatePixels(t.get(), nullptr, in.data(), runs.data(), nxoRunGridSampleRun, 3, 3, 0, 0, 2),
                  nxoNoErr);
        double worstRun = 0.0;
        double worstSingle = 0.0;
        for (std::size_t i = 0; i < in.size(); ++i)
            worstRun = std::max(worstRun, nearest.beyondBest(runs[i], in[i] / 65535.0));
        for (std::size_t i = 0; i < nxoRunGridSampleRun; i += 7) {
            std::uint16_t single[3];
            ASSERT_EQ(nxoTranslatePixel(&in[3 * i], single, t.get(), 2), nxoNoErr);
            for (std::size_t k = 0; k < 3; ++k)
                worstSingle = std::max(worstSingle, nearest.beyondBest(single[k], in[3 * i + k] / 65535.0));
        }
        EXPECT_LE(worstRun, 0.0005);
        EXPECT_LE(worstSingle, 0.0005);
    }
}

} // namespace
