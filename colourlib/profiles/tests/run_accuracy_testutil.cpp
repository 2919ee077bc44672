/*
 * Measures how far a transform's runs of pixels stray from the same pixels translated one by one.
 * measureRunAccuracy builds the chain and stops early with built or measurable left false; it then
 * makes one 16-bit run of nxoRunGridSampleRun random pixels so a grid can be sampled before any
 * compared run, and lets compare feed each run/single pair's CIEDE2000 into the stats, 8-bit
 * first. OutputMeter reads either result as Lab, and the run grid is inspected last, after every
 * run.
 */
#include "profiles/tests/run_accuracy_testutil.h"

#include "colour/NxoColorimetricHub.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoRunGrid.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr std::uint32_t gray = nxoSig('G', 'R', 'A', 'Y');

std::string spaceName(std::uint32_t s)
{
    // Top byte first: nxoSig('L', 'a', 'b', ' ') gives "Lab ".
    return {char(s >> 24), char(s >> 16 & 0xFF), char(s >> 8 & 0xFF), char(s & 0xFF)};
}

// Reads the transform's output words as Lab: colorimetric words directly,
// device words through the destination profile by LittleCMS.
class OutputMeter {
public:
    OutputMeter(std::uint32_t space, const OpenedProfile& destination)
        : space_(space)
    {
        // Colorimetric spaces are decoded without LittleCMS, so device_ stays null; a device space
        // gets a meter only when LittleCMS's 16-bit formatter has as many channels as the engine's
        // space, otherwise usable() is false.
        if (nxoIsColorimetricSignature(space))
            return;
        const cmsUInt32Number type = cmsFormatterForColorspaceOfProfile(destination.lcms, 2, FALSE);
        if (type != 0 && static_cast<int>(T_CHANNELS(type)) == nxoChannelCount(space))
            device_ = std::make_unique<LabMeter>(destination.lcms, type);
    }
    bool usable() const { return nxoIsColorimetricSignature(space_) || (device_ != nullptr && device_->usable()); }
    // Callers check usable() first: with device_ null the words are always decoded as the
    // colorimetric space_.
    cmsCIELab operator()(const std::uint16_t* words) const
    {
        if (device_ == nullptr) {
            double v[3];
            nxoDecodeEngineColor16(space_, words, v);
            nxoConvertColorimetric(space_, v, lab, v);
            return {v[0], v[1], v[2]};
        }
        // The engine's grey words count ink, LittleCMS's light.
        std::uint16_t light[nxoMaxStageChannels] = {};
        for (int k = 0; k < nxoChannelCount(space_); ++k)
            light[k] = space_ == gray ? static_cast<std::uint16_t>(65535 - words[k]) : words[k];
        return (*device_)(light);
    }

private:
    std::uint32_t space_;
    std::unique_ptr<LabMeter> device_;
};

template <typename Word>
void compare(NxoTransform* t, const OutputMeter& meter, int colours, DeltaStats* stats, int* steps)
{
    const int in = nxoTransformInputChannels(t);
    const int out = nxoTransformOutputChannels(t);
    std::vector<Word> pixels(static_cast<std::size_t>(colours * in));
    // Reseeded on each call, so both widths draw the same sequence, each over its full range.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> word(0, sizeof(Word) == 1 ? 255 : 65535);
    for (Word& w : pixels)
        w = static_cast<Word>(word(random));
    std::vector<Word> runs(static_cast<std::size_t>(colours * out));
    const int format = static_cast<int>(sizeof(Word));
    nxoTranslatePixels(t, nullptr, pixels.data(), runs.data(), static_cast<std::size_t>(colours), in, out, 0, 0,
                       format);
    // Bytes scale by 257 so 255 becomes 65535 and the meter always reads words; steps divides
    // back, so bytes 200 and 201 (51400 and 51657) count as one step.
    const int scale = sizeof(Word) == 1 ? 257 : 1;
    for (int i = 0; i < colours; ++i) {
        Word single[nxoMaxStageChannels] = {};
        nxoTranslatePixel(&pixels[static_cast<std::size_t>(i * in)], single, t, format);
        std::uint16_t a[nxoMaxStageChannels] = {};
        std::uint16_t b[nxoMaxStageChannels] = {};
        for (int k = 0; k < out; ++k) {
            a[k] = static_cast<std::uint16_t>(runs[static_cast<std::size_t>(i * out + k)] * scale);
            b[k] = static_cast<std::uint16_t>(single[k] * scale);
            *steps = std::max(*steps, std::abs(a[k] - b[k]) / scale);
        }
        stats->add(ciede2000(meter(a), meter(b)));
    }
}

} // namespace

RunAccuracy measureRunAccuracy(const std::string& source, const std::string& destination, int intent, int colours)
{
    RunAccuracy r;
    NxoFileSpec specs[2];
    nxoFileSpecFromPath(&specs[0], source.c_str());
    nxoFileSpecFromPath(&specs[1], destination.c_str());
    const std::int16_t intents[2] = {static_cast<std::int16_t>(intent), static_cast<std::int16_t>(intent)};
    const std::unique_ptr<NxoTransform, NxoErr (*)(NxoTransform*)> t(nxoCreateTransform(), nxoDeleteTransform);
    // A missing transform or failed build returns with every flag false and the stats empty.
    if (t == nullptr || nxoBuildTransformFromFiles(t.get(), 0, 0, 2, specs, intents) != nxoNoErr)
        return r;
    r.built = true;
    r.inputSpace = spaceName(nxoTransformInputSpace(t.get()));
    r.outputSpace = spaceName(nxoTransformOutputSpace(t.get()));
    const OpenedProfile opened(destination);
    const OutputMeter meter(nxoTransformOutputSpace(t.get()), opened);
    // An unopened destination or unusable meter returns with built true and measurable false.
    if (opened.lcms == nullptr || !meter.usable())
        return r;
    r.measurable = true;
    // Long runs (images) sample the grid first: one such run, then the
    // colours compared.
    {
        const int in = nxoTransformInputChannels(t.get());
        const int out = nxoTransformOutputChannels(t.get());
        // The results are discarded: the run only has to be long enough to sample the grid, so
        // compare's shorter runs meet it as images would.
        std::vector<std::uint16_t> pixels(nxoRunGridSampleRun * static_cast<std::size_t>(in));
        std::mt19937 random(7);
        for (std::uint16_t& w : pixels)
            w = static_cast<std::uint16_t>(random());
        std::vector<std::uint16_t> results(nxoRunGridSampleRun * static_cast<std::size_t>(out));
        nxoTranslatePixels(t.get(), nullptr, pixels.data(), results.data(), nxoRunGridSampleRun, in, out, 0, 0, 2);
    }
    int wordSteps = 0;
    compare<std::uint8_t>(t.get(), meter, colours, &r.eightBit, &r.eightBitSteps);
    compare<std::uint16_t>(t.get(), meter, colours, &r.sixteenBit, &wordSteps);
    // Read after every run: gridUsed counts a matrix/TRC run, a compiled chain or a sampled grid
    // usable at either width, sampledGrid only the last.
    const NxoRunGrid* g = t->runGrid;
    r.gridUsed = g != nullptr
                 && (g->matrixShaper != nullptr || g->chain != nullptr
                     || (g->sampled != nullptr && (g->sampled->usable || g->sampled->usable8)));
    r.sampledGrid = g != nullptr && g->sampled != nullptr && (g->sampled->usable || g->sampled->usable8);
    return r;
}
