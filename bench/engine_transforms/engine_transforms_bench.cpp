// Megapixels per second of the colour engine's transforms beside LittleCMS's
// cmsDoTransform (with its default optimisation) on the same profiles and
// the same 1920 x 1080 random pixels, in one run on one core, with the ratios
// at the end (goal: at least 1.5 on every pixel case, at least 1 for
// creation):
// - RGB to RGB through two matrix/shaper profiles (colord's sRGB and Adobe
//   RGB), 8 and 16 bits per channel;
// - RGB to CMYK through a lookup-table printer profile (Ghostscript's
//   default_cmyk.icc), CMYK to RGB (proofing) and CMYK to CMYK (ps_cmyk.icc
//   to default_cmyk.icc), 8 and 16 bits per channel;
// - sRGB to Lab in doubles (runs of values);
// - creation: opening both profiles, building the transform and its first
//   run, counted in transforms per second: of one pixel (the engine takes
//   the stages for short runs, LittleCMS has optimised when it created),
//   and of 256 pixels (the engine compiles its stages first; its grids and
//   matrix/TRC runs wait for a run of 65 536 pixels).
// All media-relative.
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

constexpr std::size_t pixelCount = 1920 * 1080;
const std::string srgbPath = "/usr/share/color/icc/colord/sRGB.icc";
const std::string adobePath = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
const std::string cmykPath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const std::string psCmykPath = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";
constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');

// Random channels of the largest pixels (four channels), or doubles 0..1.
template <typename Word>
const std::vector<Word>& pixels()
{
    static const std::vector<Word> set = [] {
        std::vector<Word> v(4 * pixelCount);
        std::mt19937 random(11);
        if constexpr (std::is_floating_point_v<Word>) {
            std::uniform_real_distribution<Word> value(0, 1);
            for (Word& w : v)
                w = value(random);
        } else {
            std::uniform_int_distribution<int> word(0, sizeof(Word) == 1 ? 255 : 65535);
            for (Word& w : v)
                w = static_cast<Word>(word(random));
        }
        return v;
    }();
    return set;
}

struct Case {
    const char* name;
    const std::string& source;
    const std::string& destination; // the Lab of LittleCMS and the engine when empty
    int inChannels;
    int outChannels;
};

const std::string none;

void setRate(benchmark::State& state, std::size_t perIteration)
{
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * perIteration) / 1e6, benchmark::Counter::kIsRate);
}

NxoTransform* engineTransform(const Case& c)
{
    NxoFileSpec specs[2];
    nxoFileSpecFromPath(&specs[0], c.source.c_str());
    const bool toLab = c.destination.empty();
    if (!toLab)
        nxoFileSpecFromPath(&specs[1], c.destination.c_str());
    NxoTransform* t = nxoCreateTransform();
    const std::int16_t intents[2] = {1, 1};
    if (t != nullptr && nxoBuildTransformFromFiles(t, 0, toLab ? lab : 0, toLab ? 1 : 2, specs, intents) == nxoNoErr)
        return t;
    nxoDeleteTransform(t);
    return nullptr;
}

template <typename Word>
void engine(benchmark::State& state, const Case& c)
{
    NxoTransform* t = engineTransform(c);
    if (t == nullptr) {
        state.SkipWithError("the engine cannot build the transform");
        return;
    }
    const std::vector<Word>& in = pixels<Word>();
    std::vector<Word> out(static_cast<std::size_t>(c.outChannels) * pixelCount);
    // Grids and matrix/TRC runs are made by the first long run (LittleCMS
    // optimises in cmsCreateTransform): neither is timed here.
    if constexpr (std::is_floating_point_v<Word>) {
        // Engine RGB doubles run 0..255.
        std::vector<double> scaled(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(3 * pixelCount));
        for (double& v : scaled)
            v *= 255.0;
        nxoTranslateValueRun(t, scaled.data(), out.data(), pixelCount);
        for (auto _ : state) {
            nxoTranslateValueRun(t, scaled.data(), out.data(), pixelCount);
            benchmark::DoNotOptimize(out.data());
        }
    } else {
        nxoTranslatePixels(t, nullptr, in.data(), out.data(), pixelCount, c.inChannels, c.outChannels, 0, 0,
                           sizeof(Word));
        for (auto _ : state) {
            nxoTranslatePixels(t, nullptr, in.data(), out.data(), pixelCount, c.inChannels, c.outChannels, 0, 0,
                               sizeof(Word));
            benchmark::DoNotOptimize(out.data());
        }
    }
    setRate(state, pixelCount);
    nxoDeleteTransform(t);
}

template <typename Word>
cmsUInt32Number lcmsType(int channels)
{
    if constexpr (std::is_floating_point_v<Word>)
        return channels == 4 ? TYPE_CMYK_DBL : TYPE_RGB_DBL;
    else if constexpr (sizeof(Word) == 2)
        return channels == 4 ? TYPE_CMYK_16 : TYPE_RGB_16;
    else
        return channels == 4 ? TYPE_CMYK_8 : TYPE_RGB_8;
}

template <typename Word>
cmsHTRANSFORM lcmsTransform(const Case& c)
{
    cmsHPROFILE source = cmsOpenProfileFromFile(c.source.c_str(), "r");
    const bool toLab = c.destination.empty();
    cmsHPROFILE destination =
        toLab ? cmsCreateLab4Profile(nullptr) : cmsOpenProfileFromFile(c.destination.c_str(), "r");
    cmsHTRANSFORM t = nullptr;
    if (source != nullptr && destination != nullptr)
        t = cmsCreateTransform(source, lcmsType<Word>(c.inChannels), destination,
                               toLab ? TYPE_Lab_DBL : lcmsType<Word>(c.outChannels), INTENT_RELATIVE_COLORIMETRIC, 0);
    if (source != nullptr)
        cmsCloseProfile(source);
    if (destination != nullptr)
        cmsCloseProfile(destination);
    return t;
}

template <typename Word>
void lcms(benchmark::State& state, const Case& c)
{
    cmsHTRANSFORM t = lcmsTransform<Word>(c);
    if (t == nullptr) {
        state.SkipWithError("LittleCMS cannot build the transform");
        return;
    }
    const std::vector<Word>& in = pixels<Word>();
    std::vector<Word> out(static_cast<std::size_t>(c.outChannels) * pixelCount);
    for (auto _ : state) {
        cmsDoTransform(t, in.data(), out.data(), pixelCount);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, pixelCount);
    cmsDeleteTransform(t);
}

// Transforms made (and first run on Run pixels) per second, as "MP/s" of
// one-millionth.
template <typename Word, std::size_t Run>
void engineCreation(benchmark::State& state, const Case& c)
{
    const std::vector<Word>& in = pixels<Word>();
    std::vector<Word> out(4 * Run);
    for (auto _ : state) {
        NxoTransform* t = engineTransform(c);
        nxoTranslatePixels(t, nullptr, in.data(), out.data(), Run, c.inChannels, c.outChannels, 0, 0, sizeof(Word));
        benchmark::DoNotOptimize(out.data());
        nxoDeleteTransform(t);
    }
    setRate(state, 1);
}

template <typename Word, std::size_t Run>
void lcmsCreation(benchmark::State& state, const Case& c)
{
    const std::vector<Word>& in = pixels<Word>();
    std::vector<Word> out(4 * Run);
    for (auto _ : state) {
        cmsHTRANSFORM t = lcmsTransform<Word>(c);
        cmsDoTransform(t, in.data(), out.data(), Run);
        benchmark::DoNotOptimize(out.data());
        cmsDeleteTransform(t);
    }
    setRate(state, 1);
}

const Case rgbToRgb{"rgb_to_rgb", srgbPath, adobePath, 3, 3};
const Case rgbToCmyk{"rgb_to_cmyk", srgbPath, cmykPath, 3, 4};
const Case cmykToRgb{"cmyk_to_rgb", cmykPath, srgbPath, 4, 3};
const Case cmykToCmyk{"cmyk_to_cmyk", psCmykPath, cmykPath, 4, 4};
const Case rgbToLab{"rgb_to_lab", srgbPath, none, 3, 3};

struct Named {
    std::string name;
    void (*engine)(benchmark::State&, const Case&);
    void (*lcms)(benchmark::State&, const Case&);
    const Case& c;
};

const Named cases[] = {
    {"rgb8_to_rgb8", engine<std::uint8_t>, lcms<std::uint8_t>, rgbToRgb},
    {"rgb16_to_rgb16", engine<std::uint16_t>, lcms<std::uint16_t>, rgbToRgb},
    {"rgb8_to_cmyk8", engine<std::uint8_t>, lcms<std::uint8_t>, rgbToCmyk},
    {"rgb16_to_cmyk16", engine<std::uint16_t>, lcms<std::uint16_t>, rgbToCmyk},
    {"cmyk8_to_rgb8", engine<std::uint8_t>, lcms<std::uint8_t>, cmykToRgb},
    {"cmyk16_to_rgb16", engine<std::uint16_t>, lcms<std::uint16_t>, cmykToRgb},
    {"cmyk8_to_cmyk8", engine<std::uint8_t>, lcms<std::uint8_t>, cmykToCmyk},
    {"cmyk16_to_cmyk16", engine<std::uint16_t>, lcms<std::uint16_t>, cmykToCmyk},
    {"rgbdbl_to_labdbl", engine<double>, lcms<double>, rgbToLab},
    {"create_rgb8_to_rgb8", engineCreation<std::uint8_t, 1>, lcmsCreation<std::uint8_t, 1>, rgbToRgb},
    {"create_rgb8_to_cmyk8", engineCreation<std::uint8_t, 1>, lcmsCreation<std::uint8_t, 1>, rgbToCmyk},
    {"create_cmyk8_to_rgb8", engineCreation<std::uint8_t, 1>, lcmsCreation<std::uint8_t, 1>, cmykToRgb},
    {"create_run256_rgb8_to_rgb8", engineCreation<std::uint8_t, 256>, lcmsCreation<std::uint8_t, 256>, rgbToRgb},
    {"create_run256_rgb8_to_cmyk8", engineCreation<std::uint8_t, 256>, lcmsCreation<std::uint8_t, 256>, rgbToCmyk},
    {"create_run256_cmyk8_to_rgb8", engineCreation<std::uint8_t, 256>, lcmsCreation<std::uint8_t, 256>, cmykToRgb},
};

} // namespace

int main(int argc, char** argv)
{
    for (const Named& n : cases) {
        benchmark::RegisterBenchmark(("engine/" + n.name).c_str(), n.engine, n.c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("lcms/" + n.name).c_str(), n.lcms, n.c)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RateReporter reporter("MP/s");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n| case | engine | LittleCMS | ratio |\n|---|---|---|---|\n");
    for (const Named& n : cases) {
        const double* ours = reporter.rate("engine/" + n.name);
        const double* theirs = reporter.rate("lcms/" + n.name);
        const bool creation = n.name.rfind("create", 0) == 0;
        const double unit = creation ? 1e6 : 1.0;
        if (ours && theirs)
            std::printf("| %s | %.3g %s | %.3g %s | %.2f |\n", n.name.c_str(), *ours * unit, creation ? "/s" : "MP/s",
                        *theirs * unit, creation ? "/s" : "MP/s", *ours / *theirs);
    }
    benchmark::Shutdown();
    return 0;
}
