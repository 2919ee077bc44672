// Runs of pixels go through a grid sampled from the transform where it meets
// its bound (or, for matrix/TRC pairs, through tables and one matrix; else
// through the compiled stages, a display's inverse TRCs among them sampled):
// on the grid's points they give what single pixels give, between them they
// stay within the colour differences allowed between two engines that
// interpolate differently, the grid is sampled once and only by a long run,
// 8-bit runs through compiled stages give the single pixels' bytes, and what
// acts on each pixel (a stage callback, neutral grey) still does.
#include "profiles/NxoProfile.h"
#include "profiles/NxoRunGrid.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/lcms_oracle_testutil.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string srgbPath = "/usr/share/color/icc/colord/sRGB.icc";
const std::string adobePath = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
const std::string cmykPath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const std::string grayPath = "/usr/share/color/icc/ghostscript/sgray.icc";

// Two profiles and the intent of both.
struct Pair {
    const std::string& source;
    const std::string& destination;
    std::int16_t intent;
};

NxoTransform* transformOf(const Pair& p)
{
    NxoFileSpec specs[2];
    nxoFileSpecFromPath(&specs[0], p.source.c_str());
    nxoFileSpecFromPath(&specs[1], p.destination.c_str());
    const std::int16_t intents[2] = {p.intent, p.intent};
    NxoTransform* t = nxoCreateTransform();
    EXPECT_EQ(nxoBuildTransformFromFiles(t, 0, 0, 2, specs, intents), nxoNoErr) << p.source << " " << p.destination;
    return t;
}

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

template <typename Word>
std::vector<Word> run(const NxoTransform* t, const std::vector<Word>& in, int outChannels)
{
    std::vector<Word> out(in.size() / 3 * static_cast<std::size_t>(outChannels));
    EXPECT_EQ(nxoTranslatePixels(t, nullptr, in.data(), out.data(), in.size() / 3, 3, outChannels, 0, 0,
                                 static_cast<int>(sizeof(Word))),
              nxoNoErr);
    return out;
}

// A run long enough to sample the grid.
void sampleGrid(const NxoTransform* t, int outChannels)
{
    run(t, std::vector<std::uint16_t>(3 * nxoRunGridSampleRun, 30000), outChannels);
}

template <typename Word>
std::vector<Word> singlePixels(const NxoTransform* t, const std::vector<Word>& in, int outChannels)
{
    std::vector<Word> out(in.size() / 3 * static_cast<std::size_t>(outChannels));
    for (std::size_t i = 0; i < in.size() / 3; ++i) {
        Word one[4] = {};
        EXPECT_EQ(nxoTranslatePixel(&in[3 * i], one, t, static_cast<int>(sizeof(Word))), nxoNoErr);
        std::copy(one, one + outChannels, out.begin() + static_cast<std::ptrdiff_t>(i * outChannels));
    }
    return out;
}

// Random pixels of three channels, each drawn from its own values.
template <typename Word>
std::vector<Word> randomPixels(std::size_t count, const std::vector<std::vector<int>>& values)
{
    std::vector<Word> v(3 * count);
    std::mt19937 random(5);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::vector<int>& axis = values[i % 3];
        std::uniform_int_distribution<std::size_t> pick(0, axis.size() - 1);
        v[i] = static_cast<Word>(axis[pick(random)]);
    }
    return v;
}

template <typename Word>
std::vector<Word> randomPixels(std::size_t count, const std::vector<int>& values)
{
    return randomPixels<Word>(count, std::vector<std::vector<int>>(3, values));
}

std::vector<int> allUpTo(int top)
{
    std::vector<int> v(static_cast<std::size_t>(top) + 1);
    for (int i = 0; i <= top; ++i)
        v[static_cast<std::size_t>(i)] = i;
    return v;
}

struct Case {
    const std::string& destination;
    int outChannels;
    std::int16_t intent;
};

const Case cases[] = {{adobePath, 3, 1}, {adobePath, 3, 0}, {cmykPath, 4, 1}, {cmykPath, 4, 4}, {grayPath, 1, 1}};

std::string nameOf(const Case& c)
{
    return c.destination + " intent " + std::to_string(c.intent);
}

// Grey to sRGB meets the bound: its grid (a point at every byte) is taken
// by both widths, and bytes and words on its points are the nodes.
TEST(RunGrid, PointsOfTheGridGiveWhatSinglePixelsGive)
{
    NxoTransform* t = nxoCreateTransform();
    NxoFileSpec specs[2];
    nxoFileSpecFromPath(&specs[0], "/usr/share/color/icc/Gray.icc");
    nxoFileSpecFromPath(&specs[1], srgbPath.c_str());
    const std::int16_t intents[2] = {1, 1};
    ASSERT_EQ(nxoBuildTransformFromFiles(t, 0, 0, 2, specs, intents), nxoNoErr);
    std::vector<std::uint16_t> words(nxoRunGridSampleRun);
    std::vector<std::uint16_t> results(3 * words.size());
    ASSERT_EQ(nxoTranslatePixels(t, nullptr, words.data(), results.data(), words.size(), 1, 3, 0, 0, 2), nxoNoErr);
    ASSERT_NE(t->runGrid, nullptr);
    const NxoRunGrid* grid = t->runGrid->sampled.get();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->usable && grid->usable8) << grid->worstError << " " << grid->worstError8;
    std::vector<std::uint16_t> singles(results.size());
    for (int b = 0; b < 256; ++b) {
        words[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(b * 257);
        ASSERT_EQ(
            nxoTranslatePixel(&words[static_cast<std::size_t>(b)], &singles[3 * static_cast<std::size_t>(b)], t, 2),
            nxoNoErr);
    }
    ASSERT_EQ(nxoTranslatePixels(t, nullptr, words.data(), results.data(), 256, 1, 3, 0, 0, 2), nxoNoErr);
    EXPECT_EQ(std::vector<std::uint16_t>(results.begin(), results.begin() + 768),
              std::vector<std::uint16_t>(singles.begin(), singles.begin() + 768));
    std::vector<std::uint8_t> bytes(256);
    std::vector<std::uint8_t> byteResults(768);
    std::vector<std::uint8_t> byteSingles(768);
    for (int b = 0; b < 256; ++b) {
        bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
        ASSERT_EQ(
            nxoTranslatePixel(&bytes[static_cast<std::size_t>(b)], &byteSingles[3 * static_cast<std::size_t>(b)], t, 1),
            nxoNoErr);
    }
    ASSERT_EQ(nxoTranslatePixels(t, nullptr, bytes.data(), byteResults.data(), 256, 1, 3, 0, 0, 1), nxoNoErr);
    EXPECT_EQ(byteResults, byteSingles);
    nxoDeleteTransform(t);
}

// A grid that misses its bound is not taken: sRGB to Ghostscript's CMYK
// printer bends at every node of the printer's own 8-bit table, which a
// grid over RGB cannot follow; runs take the compiled stages.
TEST(RunGrid, AGridThatMissesItsBoundIsNotTaken)
{
    Chain chain(cmykPath, 1);
    sampleGrid(chain.t, 4);
    ASSERT_NE(chain.t->runGrid, nullptr);
    EXPECT_TRUE(chain.t->runGrid->sampleTried);
    const NxoRunGrid* grid = chain.t->runGrid->sampled.get();
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->usable || grid->usable8);
    EXPECT_GT(grid->worstError, 0.2);
    const auto in = randomPixels<std::uint16_t>(500, allUpTo(65535));
    std::vector<std::uint16_t> compiled(500 * 4);
    nxoChainRunApply16(*chain.t->runGrid->chain, in.data(), 3, compiled.data(), 4, 500);
    EXPECT_EQ(run(chain.t, in, 4), compiled);
}

// The colour differences (CIEDE2000, read through the destination profile)
// between two results of random pixels.
struct Differences {
    DeltaStats ours;   // runs against single pixels
    DeltaStats theirs; // LittleCMS's optimised transform against its exact one
};

template <typename Word>
void addDifferences(const LabMeter& meter, int outChannels, const std::vector<Word>& a, const std::vector<Word>& b,
                    DeltaStats* stats)
{
    const int scale = sizeof(Word) == 1 ? 257 : 1;
    for (std::size_t i = 0; i < a.size(); i += static_cast<std::size_t>(outChannels)) {
        std::uint16_t x[4] = {};
        std::uint16_t y[4] = {};
        for (int k = 0; k < outChannels; ++k) {
            x[k] = static_cast<std::uint16_t>(a[i + static_cast<std::size_t>(k)] * scale);
            y[k] = static_cast<std::uint16_t>(b[i + static_cast<std::size_t>(k)] * scale);
        }
        stats->add(ciede2000(meter(x), meter(y)));
    }
}

template <typename Word>
Differences differences(const Case& c, int top)
{
    Chain chain(c.destination, c.intent);
    sampleGrid(chain.t, c.outChannels);
    const OpenedProfile source(srgbPath);
    const OpenedProfile destination(c.destination);
    const LabMeter meter(destination.lcms,
                         c.outChannels == 4 ? TYPE_CMYK_16 : (c.outChannels == 1 ? TYPE_GRAY_16 : TYPE_RGB_16));
    const auto in = randomPixels<Word>(4000, allUpTo(top));
    Differences d;
    addDifferences(meter, c.outChannels, run(chain.t, in, c.outChannels), singlePixels(chain.t, in, c.outChannels),
                   &d.ours);
    const bool wide = sizeof(Word) == 2;
    const cmsUInt32Number inType = wide ? TYPE_RGB_16 : TYPE_RGB_8;
    const cmsUInt32Number outType = c.outChannels == 4   ? (wide ? TYPE_CMYK_16 : TYPE_CMYK_8)
                                    : c.outChannels == 1 ? (wide ? TYPE_GRAY_16 : TYPE_GRAY_8)
                                                         : inType;
    const cmsUInt32Number intent = c.intent == 0 ? INTENT_PERCEPTUAL : INTENT_RELATIVE_COLORIMETRIC;
    const cmsUInt32Number compensation = c.intent == 4 ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
    std::vector<Word> optimised(in.size() / 3 * static_cast<std::size_t>(c.outChannels));
    std::vector<Word> exact(optimised.size());
    for (const auto& [flags, result] :
         {std::make_pair(compensation, &optimised), std::make_pair(compensation | lcmsExact, &exact)}) {
        cmsHTRANSFORM t = cmsCreateTransform(source.lcms, inType, destination.lcms, outType, intent, flags);
        EXPECT_NE(t, nullptr);
        if (t != nullptr) {
            cmsDoTransform(t, in.data(), result->data(), static_cast<cmsUInt32Number>(in.size() / 3));
            cmsDeleteTransform(t);
        }
    }
    addDifferences(meter, c.outChannels, optimised, exact, &d.theirs);
    return d;
}

// Resampling a chain costs accuracy in both engines (most where the
// destination's own table bends the chain, in CMYK): our runs may stray from
// our single pixels no further than LittleCMS's optimised transforms stray
// from its exact ones, plus a quarter of the tolerance between two engines.
TEST(RunGrid, RunsStrayNoFurtherThanLittleCmsOptimisations)
{
    for (const Case& c : cases) {
        for (const Differences& d : {differences<std::uint8_t>(c, 255), differences<std::uint16_t>(c, 65535)}) {
            EXPECT_LE(d.ours.worst, d.theirs.worst + 0.125) << nameOf(c);
            EXPECT_LE(d.ours.mean(), d.theirs.mean() + 0.0125) << nameOf(c);
        }
    }
}

TEST(RunGrid, LabRunsPackBytesLikeSinglePixels)
{
    NxoTransform* t = nxoCreateTransform();
    NxoFileSpec spec;
    nxoFileSpecFromPath(&spec, srgbPath.c_str());
    const std::int16_t relative = 1;
    ASSERT_EQ(nxoBuildTransformFromFiles(t, 0, nxoSig('L', 'a', 'b', ' '), 1, &spec, &relative), nxoNoErr);
    // The stages of this chain compile: runs take them, on any pixel.
    const auto in = randomPixels<std::uint8_t>(2000, allUpTo(255));
    EXPECT_EQ(run(t, in, 3), singlePixels(t, in, 3));
    ASSERT_NE(t->runGrid, nullptr);
    EXPECT_NE(t->runGrid->chain, nullptr);
    nxoDeleteTransform(t);
}

TEST(RunGrid, SingleColoursAndShortRunsNeverSampleItAndFreedStagesDropIt)
{
    Chain chain(grayPath, 1);
    const double rgb[3] = {0.2, 0.4, 0.6};
    double grey[1] = {};
    ASSERT_EQ(nxoTranslateColor(chain.t, nxoSig('R', 'G', 'B', ' '), rgb, nxoSig('G', 'R', 'A', 'Y'), grey), nxoNoErr);
    const std::uint8_t pixel[3] = {51, 102, 153};
    std::uint8_t ink[1] = {};
    ASSERT_EQ(nxoTranslatePixel(pixel, ink, chain.t, 1), nxoNoErr);
    EXPECT_EQ(chain.t->runGrid, nullptr);
    const auto shortRun = randomPixels<std::uint8_t>(nxoRunGridMinimumRun - 1, allUpTo(255));
    EXPECT_EQ(run(chain.t, shortRun, 1), singlePixels(chain.t, shortRun, 1));
    EXPECT_EQ(chain.t->runGrid, nullptr);
    // Runs shorter than the sampling run take the stages (grey stages do
    // not compile) and sample nothing.
    const auto mediumRun = randomPixels<std::uint8_t>(nxoRunGridSampleRun - 1, allUpTo(255));
    EXPECT_EQ(run(chain.t, mediumRun, 1), singlePixels(chain.t, mediumRun, 1));
    ASSERT_NE(chain.t->runGrid, nullptr);
    EXPECT_FALSE(chain.t->runGrid->sampleTried);
    sampleGrid(chain.t, 1);
    const NxoRunGrid* grid = chain.t->runGrid->sampled.get();
    EXPECT_NE(grid, nullptr);
    // Sampled once: later long runs keep it.
    sampleGrid(chain.t, 1);
    EXPECT_EQ(chain.t->runGrid->sampled.get(), grid);
    ASSERT_EQ(nxoFreeTransformStages(chain.t), nxoNoErr);
    EXPECT_EQ(chain.t->runGrid, nullptr);
}

NxoErr invertFirstChannel(std::uint16_t index, std::uint16_t, std::uint32_t, std::uint16_t* pixel, void*)
{
    if (index == 0)
        pixel[0] = static_cast<std::uint16_t>(65535 - pixel[0]);
    return nxoNoErr;
}

TEST(RunGrid, PerPixelHooksStillActInRuns)
{
    Chain chain(cmykPath, 1);
    const auto pixels = randomPixels<std::uint8_t>(500, allUpTo(255));
    // The grid is sampled by the first long run, before the hooks are set.
    sampleGrid(chain.t, 4);
    nxoSetTransformCallbacks(chain.t, invertFirstChannel, nullptr, nullptr);
    EXPECT_EQ(run(chain.t, pixels, 4), singlePixels(chain.t, pixels, 4));
    nxoSetTransformCallbacks(chain.t, nullptr, nullptr, nullptr);
    nxoSetTransformNeutralGray(chain.t, 1);
    EXPECT_EQ(run(chain.t, pixels, 4), singlePixels(chain.t, pixels, 4));
}

} // namespace

// Where the stages compile and no grid is taken, 8-bit runs are the bytes
// single pixels give, CMYK inputs and outputs included; so are a
// matrix/TRC pair's, in fixed point but for the pixels near a step.
TEST(RunGrid, EightBitRunsOfCompiledStagesAreSinglePixelBytes)
{
    const std::string ps = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";
    const Pair chains[] = {{srgbPath, adobePath, 1}, {adobePath, srgbPath, 1}, {srgbPath, cmykPath, 1},
                           {cmykPath, srgbPath, 0},  {cmykPath, srgbPath, 1},  {ps, cmykPath, 1}};
    for (const Pair& c : chains) {
        NxoTransform* t = transformOf(c);
        const int in = nxoTransformInputChannels(t);
        const int out = nxoTransformOutputChannels(t);
        // Long enough to make the matrix/TRC run (the compiled stages of
        // CMYK tables are checked on fewer).
        const std::size_t count = c.destination == cmykPath || c.source == cmykPath ? 3000 : nxoRunGridSampleRun;
        std::vector<std::uint8_t> pixels(count * static_cast<std::size_t>(in));
        std::mt19937 random(9);
        for (std::uint8_t& b : pixels)
            b = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> runs(count * static_cast<std::size_t>(out));
        ASSERT_EQ(nxoTranslatePixels(t, nullptr, pixels.data(), runs.data(), count, in, out, 0, 0, 1), nxoNoErr);
        std::vector<std::uint8_t> singles(runs.size());
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(nxoTranslatePixel(&pixels[i * static_cast<std::size_t>(in)],
                                        &singles[i * static_cast<std::size_t>(out)], t, 1),
                      nxoNoErr);
        const std::string what = c.source + " -> " + c.destination + " intent " + std::to_string(c.intent);
        ASSERT_NE(t->runGrid, nullptr) << what;
        EXPECT_EQ(t->runGrid->sampled, nullptr) << what;
        EXPECT_EQ(runs, singles) << what;
        nxoDeleteTransform(t);
    }
}

namespace {

// Every pixel of a lattice of bytes as a run and one by one.
void expectRunsAreSinglePixels(const std::string& source, const std::string& destination, std::int16_t intent,
                               const std::vector<std::uint8_t>& pixels)
{
    NxoFileSpec specs[2];
    nxoFileSpecFromPath(&specs[0], source.c_str());
    nxoFileSpecFromPath(&specs[1], destination.c_str());
    const std::int16_t intents[2] = {intent, intent};
    NxoTransform* t = nxoCreateTransform();
    ASSERT_EQ(nxoBuildTransformFromFiles(t, 0, 0, 2, specs, intents), nxoNoErr);
    const std::string what = source + " -> " + destination + " intent " + std::to_string(intent);
    EXPECT_EQ(run(t, pixels, 3), singlePixels(t, pixels, 3)) << what;
    nxoDeleteTransform(t);
}

} // namespace

// The fixed-point matrix/TRC run gives the stages' bytes wherever a step of
// the bytes lies: every byte triple of a lattice that holds every dark byte
// (where the steps crowd), every eighth above and every byte from 224,
// through display pairs whose TRCs are a gamma, a table and a curve with a
// linear toe, and into a display that saturates (a 256-entry table that
// droops from 0.97 to 0.9: its bytes rise, jump and fall among the bright
// ones), smooth and measured with noise.
TEST(RunGrid, EightBitMatrixTrcRunsAreTheStagesBytesOnALattice)
{
    std::vector<int> levels = allUpTo(31);
    for (int b = 32; b < 224; b += 8)
        levels.push_back(b);
    for (int b = 224; b < 256; ++b)
        levels.push_back(b);
    std::vector<std::uint8_t> lattice;
    for (int r : levels)
        for (int g : levels)
            for (int b : levels)
                lattice.insert(lattice.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                               static_cast<std::uint8_t>(b)});
    ASSERT_GE(lattice.size() / 3, nxoRunGridSampleRun);
    const std::string proPhoto = "/usr/share/color/icc/colord/ProPhotoRGB.icc";
    expectRunsAreSinglePixels(srgbPath, adobePath, 1, lattice);
    expectRunsAreSinglePixels(adobePath, srgbPath, 1, lattice);
    expectRunsAreSinglePixels(proPhoto, srgbPath, 1, lattice);
    for (const std::string name : {"saturating_256", "saturating_noisy_4096"}) {
        const auto saturating = std::find_if(toneCurveFixtures().begin(), toneCurveFixtures().end(),
                                             [&name](const ToneCurveFixture& f) { return f.name == name; });
        ASSERT_NE(saturating, toneCurveFixtures().end());
        expectRunsAreSinglePixels(srgbPath, toneCurveProfile(name + "_rgb", false, saturating->curve), 1, lattice);
    }
    // A parametric curve flat at its top (clipped from 0.9 on), where several
    // bytes give one colour: runs give the single pixels' one of them (255,
    // not another such as 232).
    const ToneCurveTag flatTop{{}, 1, {2.2, 1 / 0.9, 0}};
    expectRunsAreSinglePixels(srgbPath, toneCurveProfile("flat_top_rgb", false, flatTop), 1, lattice);
}

// 8-bit Lab is read as its words (byte * 257) and written as word / 257;
// through a table of Lab inputs, runs give the single pixels' bytes, Lab or
// RGB out (a byte's word taken as a product with a reciprocal once moved a
// table's node by the last bit, and the byte by a step).
TEST(RunGrid, EightBitLabRunsThroughTablesAreSinglePixelBytes)
{
    const std::string labPath = "/usr/share/color/icc/ghostscript/lab.icc";
    const std::string proPhoto = "/usr/share/color/icc/colord/ProPhotoRGB.icc";
    // Shorter than the sampling run: the compiled stages.
    const auto pixels = randomPixels<std::uint8_t>(nxoRunGridSampleRun / 2, allUpTo(255));
    expectRunsAreSinglePixels(labPath, proPhoto, 1, pixels);
    expectRunsAreSinglePixels(labPath, labPath, 0, pixels);
}

namespace {

// One run of count random pixels of Word and the same pixels one by one.
template <typename Word>
void runAndSingles(NxoTransform* t, std::size_t count, std::vector<Word>* runs, std::vector<Word>* singles)
{
    const int in = nxoTransformInputChannels(t);
    const int out = nxoTransformOutputChannels(t);
    std::vector<Word> pixels(count * static_cast<std::size_t>(in));
    std::mt19937 random(13);
    for (Word& w : pixels)
        w = static_cast<Word>(random());
    const int format = static_cast<int>(sizeof(Word));
    runs->assign(count * static_cast<std::size_t>(out), 0);
    singles->assign(runs->size(), 0);
    ASSERT_EQ(nxoTranslatePixels(t, nullptr, pixels.data(), runs->data(), count, in, out, 0, 0, format), nxoNoErr);
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(nxoTranslatePixel(&pixels[i * static_cast<std::size_t>(in)],
                                    &(*singles)[i * static_cast<std::size_t>(out)], t, format),
                  nxoNoErr);
}

} // namespace

// Long runs of chains that end in a display's inverse TRCs (a curve with a
// linear toe, pure gammas, whose inverse is steepest at black), where no grid
// is taken, take the chain with those inverses sampled at every linear
// word: 8-bit runs give the single pixels' bytes, 16-bit runs their words
// within one.
TEST(RunGrid, ChainsThroughInverseTrcsSampledKeepSinglePixelBytes)
{
    const std::string labPath = "/usr/share/color/icc/ghostscript/lab.icc";
    const std::string proPhoto = "/usr/share/color/icc/colord/ProPhotoRGB.icc";
    const Pair chains[] = {
        {cmykPath, srgbPath, 1}, {cmykPath, srgbPath, 0}, {cmykPath, adobePath, 1}, {labPath, proPhoto, 1}};
    for (const Pair& c : chains) {
        NxoTransform* t = transformOf(c);
        const std::string what = c.source + " -> " + c.destination + " intent " + std::to_string(c.intent);
        std::vector<std::uint8_t> runs;
        std::vector<std::uint8_t> singles;
        runAndSingles(t, nxoRunGridSampleRun, &runs, &singles);
        ASSERT_NE(t->runGrid, nullptr) << what;
        ASSERT_NE(t->runGrid->sampledChain, nullptr) << what;
        EXPECT_TRUE(t->runGrid->sampledChainBytes && t->runGrid->sampledChainWords) << what;
        EXPECT_EQ(runs, singles) << what;
        std::vector<std::uint16_t> wordRuns;
        std::vector<std::uint16_t> wordSingles;
        runAndSingles(t, 20000, &wordRuns, &wordSingles);
        int steps = 0;
        for (std::size_t i = 0; i < wordRuns.size(); ++i)
            steps = std::max(steps, std::abs(wordRuns[i] - wordSingles[i]));
        EXPECT_LE(steps, 1) << what;
        nxoDeleteTransform(t);
    }
}
