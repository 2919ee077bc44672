/*
 * Builds fixtures shared by the profile tests: scratch paths, display profiles written from a
 * ToneCurveTag (sampled through entriesOf or parametric through setToneCurve), curve shapes with
 * and without seeded noise, raw 'curv' elements, a search over a table's 65 536 evaluated words,
 * and test names from profile paths. toneCurveProfile writes each file at most once per name.
 * Every random draw comes from a fixed seed, so every run gets the same fixtures.
 */
#include "profiles/tests/real_profiles_testutil.h"

#include "foundation/numerics/NxoFixed.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoProfileTags.h"
#include "profiles/NxoTagByteOrder.h"
#include "profiles/NxoToneCurves.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// The folder carries the process id, so concurrent test processes keep apart; create_directories
// does nothing when the folder exists and throws if it cannot be made.
std::string scratchPath(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp != nullptr ? tmp : "/tmp") / ("icc-tests-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return (folder / name).string();
}

namespace {

// The curve as tag; false where the profile refuses it.
bool setToneCurve(NxoProfile* p, std::uint32_t tag, const ToneCurveTag& curve)
{
    if (curve.parametricType < 0)
        return nxoSetProfileCurveTag(p, tag, static_cast<std::uint32_t>(curve.entries.size()), curve.entries.data())
               == nxoNoErr;
    const auto count = static_cast<std::uint32_t>(curve.params.size());
    const auto type = static_cast<std::uint16_t>(curve.parametricType);
    // A 'para' is 12 bytes of header and type, then one four-byte s15Fixed16 per parameter: type 3
    // with five parameters takes 12 + 20 = 32 bytes, the type at offset 8. Each write runs only
    // while every earlier one succeeded.
    bool ok = nxoNewProfileTag(p, tag, nxoSig('p', 'a', 'r', 'a'), 12 + 4 * count) == nxoNoErr
              && nxoWriteProfileTagBytes(p, tag, 8, 2, &type) == nxoNoErr;
    for (std::uint32_t k = 0; k < count && ok; ++k) {
        const std::int32_t v = nxoDoubleToS15Fixed16(curve.params[k]);
        ok = nxoWriteProfileTagBytes(p, tag, 12 + 4 * k, 4, &v) == nxoNoErr;
    }
    return ok;
}

// n entries of f at i / (n - 1).
template <typename F>
std::vector<std::uint16_t> entriesOf(int n, F f)
{
    // Entry i lies at input i / (n - 1), so the first is at 0 and the last at 1; f(x) = 0.5 gives
    // lround(32767.5) = 32768. Callers keep f within 0..1 so the 16-bit cast holds the value
    // (withNoise caps at 1, measuredTableFamilies clamps).
    std::vector<std::uint16_t> entries(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        entries[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::lround(65535.0 * f(i / (n - 1.0))));
    return entries;
}

} // namespace

std::string toneCurveProfile(const std::string& name, bool grey, const ToneCurveTag& curve, std::uint32_t version)
{
    // The file doubles as a cache keyed by name: an existing one is returned as it is, whatever
    // curve is asked for now.
    const std::string path = scratchPath(name + ".icc");
    if (fs::exists(path))
        return path;
    NxoFileSpec spec;
    NxoProfile* p = nullptr;
    const std::uint32_t space = grey ? nxoSig('G', 'R', 'A', 'Y') : nxoSig('R', 'G', 'B', ' ');
    // If the spec or the profile cannot be made, the path is returned with no profile written.
    if (nxoFileSpecFromPath(&spec, path.c_str()) != nxoNoErr
        || nxoCreateProfile(&p, &spec, 0, nxoSig('m', 'n', 't', 'r'), space, nxoSig('X', 'Y', 'Z', ' '), 0, version)
               != nxoNoErr)
        return path;
    // The white point is D50 in XYZ percent; the primaries below sum to about it (X: 43.607 +
    // 38.515 + 14.307 = 96.429).
    bool ok = nxoSetProfileDescription(p, name.c_str()) == nxoNoErr
              && nxoSetProfileCopyright(p, "No copyright") == nxoNoErr
              && nxoSetProfileXYZTag(p, nxoSig('w', 't', 'p', 't'), 96.42, 100.0, 82.49) == nxoNoErr;
    if (grey) {
        ok = ok && setToneCurve(p, nxoSig('k', 'T', 'R', 'C'), curve);
    } else {
        // sRGB's primaries adapted to D50.
        const double primaries[3][3] = {{43.607, 22.249, 1.392}, {38.515, 71.687, 9.708}, {14.307, 6.061, 71.410}};
        const std::uint32_t xyzTags[3] = {nxoSig('r', 'X', 'Y', 'Z'), nxoSig('g', 'X', 'Y', 'Z'),
                                          nxoSig('b', 'X', 'Y', 'Z')};
        const std::uint32_t curveTags[3] = {nxoSig('r', 'T', 'R', 'C'), nxoSig('g', 'T', 'R', 'C'),
                                            nxoSig('b', 'T', 'R', 'C')};
        for (int c = 0; c < 3 && ok; ++c)
            ok = nxoSetProfileXYZTag(p, xyzTags[c], primaries[c][0], primaries[c][1], primaries[c][2]) == nxoNoErr
                 && setToneCurve(p, curveTags[c], curve);
    }
    if (ok)
        nxoSaveProfile(p);
    nxoFreeProfile(p);
    return path;
}

std::string fallingCurvesProfile(bool grey, bool parametric)
{
    // (a x + b)^g from d = 0 on: g 2.2, a -1, b 1, c 0, d 0.
    const ToneCurveTag curve = parametric
                                   ? ToneCurveTag{{}, 3, {2.2, -1.0, 1.0, 0.0, 0.0}}
                                   : ToneCurveTag{entriesOf(1024, [](double x) { return std::pow(1.0 - x, 2.2); })};
    // The four names (falling_grey_para, falling_rgb_curv and so on) keep each combination in its
    // own file.
    return toneCurveProfile(std::string("falling_") + (grey ? "grey" : "rgb") + (parametric ? "_para" : "_curv"), grey,
                            curve);
}

namespace {

// A display that saturates: rising to 0.97 at x = 0.9, then falling along a
// line to 0.9.
double saturating(double x)
{
    // Both branches give 0.97 at x = 0.9; at x = 1 the line gives 0.97 - 0.07 = 0.90.
    return x <= 0.9 ? 0.97 * std::pow(x / 0.9, 2.2) : 0.97 - 0.7 * (x - 0.9);
}

// 4096 entries of shape, each off by up to +-0.3 % (the same noise for
// every shape).
ToneCurveTag withNoise(double (*shape)(double))
{
    // A fresh generator of seed 3 on each call, drawn once per entry in index order, gives every
    // shape the same noise at the same index.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> noise(-0.003, 0.003);
    return {entriesOf(4096, [&](double x) { return std::min(shape(x) * (1.0 + noise(random)), 1.0); })};
}

} // namespace

const std::vector<ToneCurveFixture>& toneCurveFixtures()
{
    // Rising as a gamma of 2.2 to 1.0 at x = top, then along a line to end
    // at x = 1.
    const auto drooping = [](double top, double end) {
        // drooping(0.8, 0.6) reaches 1.0 at x = 0.8 and falls to 0.6 at x = 1, where the line's
        // term becomes (1 - end).
        return entriesOf(4096, [top, end](double x) {
            return x <= top ? std::pow(x / top, 2.2) : 1.0 - (1.0 - end) * (x - top) / (1.0 - top);
        });
    };
    static const std::vector<ToneCurveFixture> fixtures = {
        {"droop", {drooping(0.8, 0.6)}},
        {"small_droop", {drooping(0.95, 0.98)}},
        {"falling_then_rising",
         {entriesOf(4096, [](double x) { return x <= 0.9 ? std::pow(1.0 - x / 0.9, 2.2) : 1.5 * (x - 0.9); })}},
        // Y = (a X + b)^g + e from X = d on, c X + f before: a line up to
        // 0.9 at 0.6, then from 0.5 up to 0.8.
        {"parametric_bump", {{}, 4, {2.2, 0.4348, 0.4688, 1.5, 0.6, 0.0, 0.0}}},
        // (1 - X)^3.5: its last step at i / 99 under 1.2e-7.
        {"steep_falling_parametric", {{}, 3, {3.5, -1.0, 1.0, 0.0, 0.0}}},
        {"two_entries", {{60000, 3000}}},
        // A display that saturates: 256 entries, and 4096 measured with noise.
        {"saturating_256", {entriesOf(256, saturating)}},
        {"saturating_noisy_4096", withNoise(saturating)},
        // (1 - X)^2.2 from 0.5 on, 1 - X before: a step down from 0.5 to 0.22.
        {"falling_parametric_step", {{}, 4, {2.2, -1.0, 1.0, -1.0, 0.5, 0.0, 1.0}}},
    };
    return fixtures;
}

ToneCurveTag noisyToneCurve()
{
    return withNoise([](double x) { return std::pow(x, 2.2); });
}

std::vector<std::uint8_t> curvElement(const std::vector<std::uint16_t>& entries)
{
    // Signature at 0, four zero bytes, the count at 8, then two bytes per entry from 12. Three
    // entries take 18 bytes and are padded to 20; two take 16 and stay.
    std::vector<std::uint8_t> b(12 + 2 * entries.size(), 0);
    nxoPoke32(b.data(), 0, nxoSig('c', 'u', 'r', 'v'));
    nxoPoke32(b.data(), 8, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
        nxoPoke16(b.data(), static_cast<std::uint32_t>(12 + 2 * i), entries[i]);
    b.resize((b.size() + 3) & ~std::size_t{3}, 0);
    return b;
}

WordValues::WordValues(const std::vector<std::uint16_t>& entries)
{
    // values_ holds what the engine's own curve evaluation gives at every input w / 65535; a
    // failed load is only recorded by EXPECT_EQ and the evaluation still runs.
    const std::vector<std::uint8_t> element = curvElement(entries);
    NxoCurveSet set{};
    set.present = 1;
    EXPECT_EQ(nxoLoadCurveSet(element.data(), static_cast<std::uint32_t>(element.size()), 1, &set), nxoNoErr);
    values_.resize(65536);
    for (int w = 0; w <= 65535; ++w)
        nxoEvalCurve(&set, w / 65535.0, &values_[static_cast<std::size_t>(w)]);
    nxoFreeCurveSet(&set);
    sorted_ = values_;
    std::sort(sorted_.begin(), sorted_.end());
}

double WordValues::beyondBest(std::uint16_t w, double y) const
{
    // The value nearest y is the first sorted one at or above y or the one just below. Values 0.1,
    // 0.3, 0.5 and y = 0.35 give best 0.05; a word giving 0.5 scores 0.15 - 0.05 = 0.10, one
    // giving 0.3 scores 0.
    const auto above = std::lower_bound(sorted_.begin(), sorted_.end(), y);
    double best = above != sorted_.end() ? *above - y : HUGE_VAL;
    if (above != sorted_.begin())
        best = std::min(best, y - *(above - 1));
    return std::abs(values_[w] - y) - best;
}

std::vector<ToneCurveFixture> measuredTableFamilies(bool every)
{
    const auto gamma = [](double x) { return std::pow(std::clamp(x, 0.0, 1.0), 2.4); };
    // Per n, every adds 6 falls of four kinds and 3 noises of two kinds, 30 tables (90 in all);
    // otherwise 12 per n. Names join kind, amount in ten-thousandths and n: droop_30_4096 for
    // 0.003.
    const std::vector<double> falls =
        every ? std::vector<double>{0.001, 0.003, 0.006, 0.009, 0.015, 0.03} : std::vector<double>{0.001, 0.03};
    const std::vector<double> noises =
        every ? std::vector<double>{0.001, 0.0025, 0.005} : std::vector<double>{0.001, 0.005};
    std::vector<ToneCurveFixture> families;
    for (const int n : {256, 1024, 4096}) {
        const auto add = [&](const std::string& kind, double amount, const std::function<double(double)>& f) {
            const std::string name = kind + "_" + std::to_string(std::lround(amount * 10000)) + "_" + std::to_string(n);
            families.push_back({name, {entriesOf(n, [&f](double x) { return std::clamp(f(x), 0.0, 1.0); })}});
        };
        for (const double d : falls) {
            // For x below 0.02 the shifted argument is negative and gamma clamps it to 0, so only
            // the first entry reads d and the next ones read 0 until 2 % input.
            add("high_first", d, [&](double x) { return x == 0.0 ? d : gamma((x - 0.02) / 0.98); });
            add("dip", d, [&](double x) { return x < 0.02 ? d * (1.0 - x / 0.02) : gamma((x - 0.02) / 0.98); });
            add("droop", d, [&](double x) { return x <= 0.9 ? gamma(x / 0.9) : 1.0 - d * (x - 0.9) / 0.1; });
            add("plateau", d, [&](double x) {
                if (x < 0.6)
                    return 0.8 * gamma(x / 0.6);
                return x < 0.7 ? 0.8 - d * (x - 0.6) / 0.1 : 0.8 - d + (0.2 + d) * (x - 0.7) / 0.3;
            });
        }
        for (const double a : noises) {
            // The seed mixes n and amount (4096 + 50 for 0.005); one generator serves both kinds
            // in turn, so relative_noise continues where absolute_noise left the sequence.
            std::mt19937 random(static_cast<std::uint32_t>(n + std::lround(a * 1e4)));
            std::uniform_real_distribution<double> noise(-a, a);
            add("absolute_noise", a, [&](double x) { return gamma(x) + noise(random); });
            add("relative_noise", a, [&](double x) { return gamma(x) * (1.0 + noise(random)); });
        }
    }
    return families;
}

std::string profileTestName(const ::testing::TestParamInfo<std::string>& info)
{
    const fs::path path(info.param);
    // /usr/share/color/icc/colord/sRGB.icc gives colord_sRGB; every character but letters and
    // digits becomes an underscore.
    std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}
