// Megapixels per second of the colour engine's transforms beside LittleCMS's
// cmsDoTransform (with its usual optimisations) on the same profiles and the
// same pixels, in one run on one core, with the ratios at the end:
// - RGB to RGB through two matrix/shaper profiles (colord's sRGB and Adobe
//   RGB, whose tone curves are parametric), 8 and 16 bits per channel;
// - RGB to CMYK through a lookup-table printer profile (Ghostscript's
//   default_cmyk.icc), media-relative, 8 and 16 bits per channel.
#include "common/rate_reporter.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t pixelCount = 256 * 256;
const std::string srgbPath = "/usr/share/color/icc/colord/sRGB.icc";
const std::string adobePath = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
const std::string cmykPath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

template <typename Word>
const std::vector<Word>& pixels()
{
    static const std::vector<Word> set = [] {
        std::vector<Word> v(3 * pixelCount);
        std::mt19937 random(11);
        std::uniform_int_distribution<int> word(0, sizeof(Word) == 1 ? 255 : 65535);
        for (Word& w : v)
            w = static_cast<Word>(word(random));
        return v;
    }();
    return set;
}

struct Case {
    const std::string& destination;
    int outChannels;
};

void setRate(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * pixelCount) / 1e6, benchmark::Counter::kIsRate);
}

template <typename Word>
void engine(benchmark::State& state, const Case& c)
{
    NxoFileSpec specs[2];
    nxoFileSpecFromPath(&specs[0], srgbPath.c_str());
    nxoFileSpecFromPath(&specs[1], c.destination.c_str());
    NxoTransform* t = nxoCreateTransform();
    const std::int16_t intents[2] = {1, 1};
    if (t == nullptr || nxoBuildTransformFromFiles(t, 0, 0, 2, specs, intents) != nxoNoErr) {
        state.SkipWithError("the engine cannot build the transform");
        nxoDeleteTransform(t);
        return;
    }
    const std::vector<Word>& in = pixels<Word>();
    std::vector<Word> out(static_cast<std::size_t>(c.outChannels) * pixelCount);
    // The first run samples the transform's grid once, as cmsCreateTransform
    // optimises LittleCMS's before its loop: neither is timed.
    nxoTranslatePixels(t, nullptr, in.data(), out.data(), 1, 3, c.outChannels, 0, 0, sizeof(Word));
    for (auto _ : state) {
        nxoTranslatePixels(t, nullptr, in.data(), out.data(), pixelCount, 3, c.outChannels, 0, 0, sizeof(Word));
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state);
    nxoDeleteTransform(t);
}

template <typename Word>
void lcms(benchmark::State& state, const Case& c)
{
    cmsHPROFILE source = cmsOpenProfileFromFile(srgbPath.c_str(), "r");
    cmsHPROFILE destination = cmsOpenProfileFromFile(c.destination.c_str(), "r");
    const bool wide = sizeof(Word) == 2;
    const cmsUInt32Number inType = wide ? TYPE_RGB_16 : TYPE_RGB_8;
    const cmsUInt32Number outType = c.outChannels == 4 ? (wide ? TYPE_CMYK_16 : TYPE_CMYK_8) : inType;
    cmsHTRANSFORM t = source != nullptr && destination != nullptr
                          ? cmsCreateTransform(source, inType, destination, outType, INTENT_RELATIVE_COLORIMETRIC, 0)
                          : nullptr;
    if (t == nullptr) {
        state.SkipWithError("LittleCMS cannot build the transform");
    } else {
        const std::vector<Word>& in = pixels<Word>();
        std::vector<Word> out(static_cast<std::size_t>(c.outChannels) * pixelCount);
        for (auto _ : state) {
            cmsDoTransform(t, in.data(), out.data(), pixelCount);
            benchmark::DoNotOptimize(out.data());
        }
        setRate(state);
        cmsDeleteTransform(t);
    }
    if (source != nullptr)
        cmsCloseProfile(source);
    if (destination != nullptr)
        cmsCloseProfile(destination);
}

const Case rgbToRgb{adobePath, 3};
const Case rgbToCmyk{cmykPath, 4};

struct Named {
    const char* name;
    void (*engine)(benchmark::State&, const Case&);
    void (*lcms)(benchmark::State&, const Case&);
    const Case& c;
};

const Named cases[] = {{"rgb8_to_rgb8", engine<std::uint8_t>, lcms<std::uint8_t>, rgbToRgb},
                       {"rgb16_to_rgb16", engine<std::uint16_t>, lcms<std::uint16_t>, rgbToRgb},
                       {"rgb8_to_cmyk8", engine<std::uint8_t>, lcms<std::uint8_t>, rgbToCmyk},
                       {"rgb16_to_cmyk16", engine<std::uint16_t>, lcms<std::uint16_t>, rgbToCmyk}};

} // namespace

int main(int argc, char** argv)
{
    for (const Named& n : cases) {
        benchmark::RegisterBenchmark((std::string("engine/") + n.name).c_str(), n.engine, n.c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("lcms/") + n.name).c_str(), n.lcms, n.c)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RateReporter reporter("MP/s");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Named& n : cases) {
        const double* ours = reporter.rate(std::string("engine/") + n.name);
        const double* theirs = reporter.rate(std::string("lcms/") + n.name);
        if (ours && theirs)
            std::printf("%s: engine %.3g MP/s, LittleCMS %.3g MP/s, ratio %.3f (goal: at least 1)\n", n.name, *ours,
                        *theirs, *ours / *theirs);
    }
    benchmark::Shutdown();
    return 0;
}
