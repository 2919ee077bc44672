// Tone curves of awkward shapes through the colour engine's runs beside
// LittleCMS's cmsDoTransform (default optimisation) on the same profiles and
// the same 1920 x 1080 random pixels, 8 and 16 bits per channel, one core,
// media-relative: nanoseconds a pixel, the engine's speed over LittleCMS's,
// and the path the engine's runs take. The profiles are matrix/TRC displays
// on sRGB's primaries written by LittleCMS (version 4) into a scratch folder:
// - sRGB into a display whose TRCs are a smooth 4096-entry table (gamma
//   2.2), and the same table with each entry off by up to +-0.3 % (noise,
//   as a table from measurements carries);
// - a Rec. 709 source ('para' type 3 with the s15Fixed16 parameters a real
//   profile holds, whose two pieces miss each other by a little) into sRGB,
//   beside the same curve as a 4096-entry table;
// - sRGB into a display whose 256-entry table rises to 0.97 and droops to
//   0.9 at its end (a display that saturates), beside the same table held at
//   0.97 from its peak on, and a 4096-entry table of that droop with the
//   noise above (a saturating display measured);
// - sRGB into displays measured as a colorimeter reads them: a 1024-entry
//   gamma-2.4 table with noise of +-0.25 % of its range (absolute, as at
//   black), and one whose first entry reads 0.9 % high (a noisy black
//   reading) before it falls to 0 at 2 % input;
// - sRGB into a display whose TRCs are Rec. 709's function with the
//   constants older profiles hold (a 0.909, b 0.0909: its pieces meet about
//   8 words apart).
// "made ms" is the engine's first long run, which makes its faster path.
#include "common/rate_reporter.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoRunGrid.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t pixelCount = 1920 * 1080;
const std::string srgbPath = "/usr/share/color/icc/colord/sRGB.icc";

fs::path scratchFolder()
{
    static const fs::path folder = fs::temp_directory_path() / ("curve-shapes-bench-" + std::to_string(::getpid()));
    return folder;
}

// A display profile on sRGB's primaries and white whose three TRCs are
// curve, written by LittleCMS; its path, or empty where it could not be.
std::string displayProfile(const std::string& name, cmsToneCurve* curve)
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = curve != nullptr ? cmsCreateRGBProfile(&d65, &primaries, curves) : nullptr;
    cmsFreeToneCurve(curve);
    if (profile == nullptr)
        return {};
    fs::create_directories(scratchFolder());
    const std::string path = (scratchFolder() / (name + ".icc")).string();
    const bool saved = cmsSaveProfileToFile(profile, path.c_str()) != 0;
    cmsCloseProfile(profile);
    return saved ? path : std::string();
}

// n table entries of f at i / (n - 1), as rounded words.
cmsToneCurve* table(int n, const std::function<double(double)>& f)
{
    std::vector<cmsUInt16Number> words(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        words[static_cast<std::size_t>(i)] =
            static_cast<cmsUInt16Number>(std::lround(65535.0 * std::clamp(f(i / (n - 1.0)), 0.0, 1.0)));
    return cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(n), words.data());
}

double gamma22(double x)
{
    return std::pow(x, 2.2);
}

// Rec. 709's function (ICC type 3, LittleCMS's 4); a profile holds its
// constants rounded to s15Fixed16, which leaves its pieces 3.6 words apart.
const double rec709[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};

double rec709Value(double x)
{
    return x >= rec709[4] ? std::pow(rec709[1] * x + rec709[2], rec709[0]) : rec709[3] * x;
}

// Rising as a gamma of 2.2 to 0.97 at x = 0.9, then falling along a line to
// 0.9 at x = 1; held at its peak where monotone.
double droop(double x, bool monotone)
{
    if (x <= 0.9)
        return 0.97 * std::pow(x / 0.9, 2.2);
    return monotone ? 0.97 : 0.97 - 0.07 * (x - 0.9) / 0.1;
}

struct Case {
    std::string name;
    std::string source;
    std::string destination;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> made = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> noise(-0.003, 0.003);
        std::vector<double> noisy(4096);
        for (double& n : noisy)
            n = noise(random);
        const auto noisyGamma = [&noisy](double x) { return gamma22(x) * (1.0 + noisy[std::lround(x * 4095)]); };
        std::vector<double> measured(1024);
        std::uniform_real_distribution<double> reading(-0.0025, 0.0025);
        for (double& n : measured)
            n = reading(random);
        const auto measuredGamma = [&measured](double x) {
            return std::pow(x, 2.4) + measured[static_cast<std::size_t>(std::lround(x * 1023))];
        };
        const auto blackDip = [](double x) { return x == 0.0 ? 0.009 : std::pow(std::max(x - 0.02, 0.0) / 0.98, 2.4); };
        const double rec709Older[5] = {2.222, 0.909, 0.0909, 0.2222, 0.081};
        return std::vector<Case>{
            {"smooth_table", srgbPath, displayProfile("smooth_table", table(4096, gamma22))},
            {"noisy_table", srgbPath, displayProfile("noisy_table", table(4096, noisyGamma))},
            {"rec709_para", displayProfile("rec709_para", cmsBuildParametricToneCurve(nullptr, 4, rec709)), srgbPath},
            {"rec709_table", displayProfile("rec709_table", table(4096, rec709Value)), srgbPath},
            {"droop_256", srgbPath, displayProfile("droop_256", table(256, [](double x) { return droop(x, false); }))},
            {"droop_256_held", srgbPath,
             displayProfile("droop_256_held", table(256, [](double x) { return droop(x, true); }))},
            {"noisy_droop_4096", srgbPath,
             displayProfile(
                 "noisy_droop_4096",
                 table(4096, [&noisy](double x) { return droop(x, false) * (1.0 + noisy[std::lround(x * 4095)]); }))},
            {"measured_1024", srgbPath, displayProfile("measured_1024", table(1024, measuredGamma))},
            {"black_dip_1024", srgbPath, displayProfile("black_dip_1024", table(1024, blackDip))},
            {"rec709_older_para_as_display", srgbPath,
             displayProfile("rec709_older", cmsBuildParametricToneCurve(nullptr, 4, rec709Older))},
        };
    }();
    return made;
}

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

void setRate(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * pixelCount) / 1e6, benchmark::Counter::kIsRate);
}

// What the engine's runs of one width took, as runPathOf chooses.
std::string pathOf(const NxoTransform* t, bool bytes)
{
    const NxoRunGrid* g = t->runGrid;
    if (g == nullptr)
        return "stages";
    if (g->matrixShaper != nullptr && (bytes ? g->matrixShaperBytes || g->matrixShaper->exact8 : g->matrixShaperWords))
        return "matrix/TRC";
    if (g->sampled != nullptr && (bytes ? g->sampled->usable8 : g->sampled->usable))
        return "grid";
    if (g->sampledChain != nullptr && (bytes ? g->sampledChainBytes : g->sampledChainWords))
        return "sampled chain";
    return "chain";
}

// The path each engine run took, by case and width ("name/8"), and the
// milliseconds of its first long run.
std::map<std::string, std::string> paths;
std::map<std::string, double> made;

std::string widthName(const Case& c, bool bytes)
{
    return c.name + (bytes ? "/8" : "/16");
}

template <typename Word>
void engine(benchmark::State& state, std::size_t at)
{
    const Case& c = cases()[at];
    NxoFileSpec specs[2];
    nxoFileSpecFromPath(&specs[0], c.source.c_str());
    nxoFileSpecFromPath(&specs[1], c.destination.c_str());
    const std::int16_t intents[2] = {1, 1};
    NxoTransform* t = nxoCreateTransform();
    if (c.source.empty() || c.destination.empty() || t == nullptr
        || nxoBuildTransformFromFiles(t, 0, 0, 2, specs, intents) != nxoNoErr) {
        nxoDeleteTransform(t);
        state.SkipWithError("the engine cannot build the transform");
        return;
    }
    const std::vector<Word>& in = pixels<Word>();
    std::vector<Word> out(in.size());
    // The first long run makes the faster paths (timed apart, as LittleCMS
    // optimises in cmsCreateTransform).
    const auto start = std::chrono::steady_clock::now();
    nxoTranslatePixels(t, nullptr, in.data(), out.data(), pixelCount, 3, 3, 0, 0, sizeof(Word));
    made[widthName(c, sizeof(Word) == 1)] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        nxoTranslatePixels(t, nullptr, in.data(), out.data(), pixelCount, 3, 3, 0, 0, sizeof(Word));
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state);
    paths[widthName(c, sizeof(Word) == 1)] = pathOf(t, sizeof(Word) == 1);
    nxoDeleteTransform(t);
}

template <typename Word>
void lcms(benchmark::State& state, std::size_t at)
{
    const Case& c = cases()[at];
    cmsHPROFILE source = cmsOpenProfileFromFile(c.source.c_str(), "r");
    cmsHPROFILE destination = cmsOpenProfileFromFile(c.destination.c_str(), "r");
    const cmsUInt32Number type = sizeof(Word) == 1 ? TYPE_RGB_8 : TYPE_RGB_16;
    cmsHTRANSFORM t = source != nullptr && destination != nullptr
                          ? cmsCreateTransform(source, type, destination, type, INTENT_RELATIVE_COLORIMETRIC, 0)
                          : nullptr;
    if (source != nullptr)
        cmsCloseProfile(source);
    if (destination != nullptr)
        cmsCloseProfile(destination);
    if (t == nullptr) {
        state.SkipWithError("LittleCMS cannot build the transform");
        return;
    }
    const std::vector<Word>& in = pixels<Word>();
    std::vector<Word> out(in.size());
    for (auto _ : state) {
        cmsDoTransform(t, in.data(), out.data(), pixelCount);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state);
    cmsDeleteTransform(t);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<Case>& all = cases();
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const bool bytes : {true, false}) {
            const std::string suffix = widthName(all[i], bytes);
            benchmark::RegisterBenchmark(("engine/" + suffix).c_str(),
                                         bytes ? engine<std::uint8_t> : engine<std::uint16_t>, i)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("lcms/" + suffix).c_str(), bytes ? lcms<std::uint8_t> : lcms<std::uint16_t>,
                                         i)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    RateReporter reporter("MP/s");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n| case | bits | engine's path | engine ns/pixel | LittleCMS ns/pixel | engine / LittleCMS speed | "
                "made ms |\n|---|---|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const bool bytes : {true, false}) {
            const std::string suffix = widthName(all[i], bytes);
            const double* ours = reporter.rate("engine/" + suffix);
            const double* theirs = reporter.rate("lcms/" + suffix);
            if (ours != nullptr && theirs != nullptr)
                std::printf("| %s | %d | %s | %.2f | %.2f | %.2f | %.1f |\n", all[i].name.c_str(), bytes ? 8 : 16,
                            paths[suffix].c_str(), 1000.0 / *ours, 1000.0 / *theirs, *ours / *theirs, made[suffix]);
        }
    }
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(scratchFolder(), ignored);
    return 0;
}
