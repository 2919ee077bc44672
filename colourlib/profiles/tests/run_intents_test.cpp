// Runs of pixels from sRGB into a display of gamma 1.8 (a 'curv' of one
// entry), version 2 and version 4, at every intent: one run of a lattice,
// long enough to make the faster paths, strays from single pixels by at most
// CIEDE2000 0.5, both read as Lab through the display. At the version-2
// perceptual intent everything darker than the version-4 black clamps to
// black between the profiles, a fold a grid cannot follow.
#include "profiles/NxoProfile.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/lcms_oracle_testutil.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// 52 levels a channel (every fifth byte), as words.
std::vector<std::uint16_t> lattice()
{
    constexpr int levels = 52;
    std::vector<std::uint16_t> words;
    for (int r = 0; r < levels; ++r)
        for (int g = 0; g < levels; ++g)
            for (int b = 0; b < levels; ++b)
                for (const int level : {r, g, b})
                    words.push_back(static_cast<std::uint16_t>(level * 65535 / (levels - 1)));
    return words;
}

template <typename Word>
std::uint16_t wordOf(Word w)
{
    return static_cast<std::uint16_t>(w * (sizeof(Word) == 1 ? 257 : 1));
}

template <typename Word>
void expectRunKeepsSinglePixels(NxoProfile* source, NxoProfile* display, const LabMeter& meter, std::int16_t intent)
{
    const std::unique_ptr<NxoTransform, NxoErr (*)(NxoTransform*)> t(nxoCreateTransform(), nxoDeleteTransform);
    NxoProfile* chain[2] = {source, display};
    const std::int16_t intents[2] = {intent, intent};
    ASSERT_EQ(nxoBuildTransform(t.get(), 0, 0, 2, chain, intents), nxoNoErr);
    const std::vector<std::uint16_t> words = lattice();
    std::vector<Word> in(words.size());
    std::transform(words.begin(), words.end(), in.begin(),
                   [](std::uint16_t w) { return static_cast<Word>(sizeof(Word) == 1 ? w / 257 : w); });
    const std::size_t count = in.size() / 3;
    const int format = static_cast<int>(sizeof(Word));
    std::vector<Word> singles(in.size());
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(nxoTranslatePixel(&in[3 * i], &singles[3 * i], t.get(), format), nxoNoErr);
    std::vector<Word> runs(in.size());
    ASSERT_EQ(nxoTranslatePixels(t.get(), nullptr, in.data(), runs.data(), count, 3, 3, 0, 0, format), nxoNoErr);
    int beyond = 0;
    double worst = 0.0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t run[3];
        std::uint16_t single[3];
        for (std::size_t k = 0; k < 3; ++k) {
            run[k] = wordOf(runs[3 * i + k]);
            single[k] = wordOf(singles[3 * i + k]);
        }
        const double e = ciede2000(meter(run), meter(single));
        beyond += e > 0.5 ? 1 : 0;
        if (e > worst) {
            worst = e;
            worstAt = i;
        }
    }
    const std::size_t w = 3 * worstAt;
    EXPECT_EQ(beyond, 0) << "worst " << worst << " at " << +in[w] << " " << +in[w + 1] << " " << +in[w + 2]
                         << ": single pixel " << +singles[w] << " " << +singles[w + 1] << " " << +singles[w + 2]
                         << ", run " << +runs[w] << " " << +runs[w + 1] << " " << +runs[w + 2];
}

TEST(RunIntents, RunsKeepSinglePixelsAtEveryIntent)
{
    const OpenedProfile source("/usr/share/color/icc/colord/sRGB.icc");
    const ToneCurveTag gamma18{{461}};
    for (const std::uint32_t version : {0x02400000u, 0x04300000u}) {
        const std::string name = "gamma_1_8_v" + std::to_string(version >> 24);
        SCOPED_TRACE(name);
        const OpenedProfile display(toneCurveProfile(name, false, gamma18, version));
        ASSERT_NE(display.ours, nullptr);
        const LabMeter meter(display.lcms, TYPE_RGB_16);
        for (std::int16_t intent = 0; intent <= 3; ++intent) {
            SCOPED_TRACE(intent);
            expectRunKeepsSinglePixels<std::uint8_t>(source.ours, display.ours, meter, intent);
            expectRunKeepsSinglePixels<std::uint16_t>(source.ours, display.ours, meter, intent);
        }
    }
}

} // namespace
