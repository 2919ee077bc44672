// Runs of pixels of three input channels go through a grid sampled from the
// transform's stages: on its nodes they give what single pixels give, and
// between them they stay close to it; what acts on each pixel (a stage
// callback, neutral grey) still does.
#include "profiles/NxoProfile.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string srgbPath = "/usr/share/color/icc/colord/sRGB.icc";
const std::string adobePath = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
const std::string cmykPath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

struct Chain {
    NxoTransform* t = nxoCreateTransform();
    Chain(const std::string& destination, std::int16_t intent)
    {
        NxoFileSpec specs[2];
        nxoFileSpecFromPath(&specs[0], srgbPath.c_str());
        nxoFileSpecFromPath(&specs[1], destination.c_str());
        const std::int16_t intents[2] = {intent, intent};
        EXPECT_EQ(nxoBuildTransformFromFiles(t, 0, 0, 2, specs, intents), nxoNoErr) << destination;
    }
    ~Chain() { nxoDeleteTransform(t); }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
};

// The largest difference per channel between a run and single pixels, in
// units of the word.
template <typename Word>
int worstDifference(const NxoTransform* t, const std::vector<Word>& in, int outChannels)
{
    const std::size_t count = in.size() / 3;
    std::vector<Word> run(count * static_cast<std::size_t>(outChannels));
    const int format = sizeof(Word);
    EXPECT_EQ(nxoTranslatePixels(t, nullptr, in.data(), run.data(), count, 3, outChannels, 0, 0, format), nxoNoErr);
    int worst = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Word one[4] = {};
        EXPECT_EQ(nxoTranslatePixel(&in[3 * i], one, t, format), nxoNoErr);
        for (int k = 0; k < outChannels; ++k)
            worst = std::max(worst, std::abs(one[k] - run[i * static_cast<std::size_t>(outChannels) + k]));
    }
    return worst;
}

template <typename Word>
std::vector<Word> randomPixels(std::size_t count, int top, int step)
{
    std::vector<Word> v(3 * count);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> value(0, top / step);
    for (Word& w : v)
        w = static_cast<Word>(value(random) * step);
    return v;
}

struct Case {
    const std::string& destination;
    int outChannels;
    std::int16_t intent;
    int worst8;  // between nodes, 8-bit
    int worst16; // between nodes, 16-bit
};

TEST(RunGrid, NodesMatchSinglePixelsAndTheRestStaysClose)
{
    const Case cases[] = {
        {adobePath, 3, 1, 4, 900}, {adobePath, 3, 0, 4, 900}, {cmykPath, 4, 1, 4, 1400}, {cmykPath, 4, 4, 3, 910}};
    for (const Case& c : cases) {
        Chain chain(c.destination, c.intent);
        const std::string name = c.destination + " intent " + std::to_string(c.intent);
        // Every fifth byte and every 1285th word is a node.
        EXPECT_EQ(worstDifference(chain.t, randomPixels<std::uint8_t>(3000, 255, 5), c.outChannels), 0) << name;
        EXPECT_EQ(worstDifference(chain.t, randomPixels<std::uint16_t>(3000, 65535, 1285), c.outChannels), 0) << name;
        EXPECT_LE(worstDifference(chain.t, randomPixels<std::uint8_t>(3000, 255, 1), c.outChannels), c.worst8) << name;
        EXPECT_LE(worstDifference(chain.t, randomPixels<std::uint16_t>(3000, 65535, 1), c.outChannels), c.worst16)
            << name;
    }
}

NxoErr invertFirstChannel(std::uint16_t index, std::uint16_t, std::uint32_t, std::uint16_t* pixel, void*)
{
    if (index == 0)
        pixel[0] = static_cast<std::uint16_t>(65535 - pixel[0]);
    return nxoNoErr;
}

TEST(RunGrid, PerPixelHooksStillActInRuns)
{
    Chain chain(adobePath, 1);
    // The grid is sampled by the first run, before the hooks are set.
    const std::vector<std::uint8_t> pixels = randomPixels<std::uint8_t>(500, 255, 1);
    worstDifference(chain.t, pixels, 3);
    nxoSetTransformCallbacks(chain.t, invertFirstChannel, nullptr, nullptr);
    EXPECT_EQ(worstDifference(chain.t, pixels, 3), 0);
    nxoSetTransformCallbacks(chain.t, nullptr, nullptr, nullptr);
    nxoSetTransformNeutralGray(chain.t, 1);
    EXPECT_EQ(worstDifference(chain.t, pixels, 3), 0);
}

} // namespace
