// Profiles whose lookup-table tags the library writes open in LittleCMS,
// and transforms through them agree with the engine's: version-2 lut16
// profiles and version-4 profiles of every element combination the writer
// makes. Device words agree within 3/65535 where the CLUT is affine (then
// tetrahedral and multilinear interpolation give the same; the engine
// truncates words where LittleCMS rounds, and the inverse gamma A curves
// steepen that word to two in the shadows), Lab results
// within a mean CIEDE2000 of 0.05 where the CLUT is curved.
//
// Tables copied from the ghostscript CMYK profiles through the entry
// accessors and written again read back as the same tables.
#include "colour/NxoColorConversion.h"
#include "print/NxoTransferCurves.h"
#include "profiles/NxoLutTags.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoProfileTags.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/lcms_oracle_testutil.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr std::uint32_t tagA2B0 = nxoSig('A', '2', 'B', '0');
constexpr std::uint32_t tagB2A0 = nxoSig('B', '2', 'A', '0');
constexpr std::uint32_t version4 = 0x04200000u;
constexpr int samples = 500;

std::uint16_t word(double v)
{
    return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 65535.0)));
}

// A curved CLUT from a device space to Lab (engine words): the library's
// own device model.
std::vector<std::uint16_t> curvedToLab(NxoSignature device, int grid)
{
    const int inputs = nxoChannelCount(device);
    std::vector<std::uint16_t> table;
    std::vector<int> node(static_cast<std::size_t>(inputs), 0);
    for (;;) {
        NxoColorValues in{}, out{};
        for (int k = 0; k < inputs; ++k)
            in.v[k] = nxoChannelMinimum(device, k)
                      + node[k] * (nxoChannelMaximum(device, k) - nxoChannelMinimum(device, k)) / (grid - 1);
        EXPECT_EQ(nxoConvertColor(device, in, lab, &out), 0);
        out.v[1] = std::clamp(out.v[1], -127.0, 127.0);
        out.v[2] = std::clamp(out.v[2], -127.0, 127.0);
        std::uint16_t w[3];
        nxoEncodeEngineColor16(lab, out.v, w);
        table.insert(table.end(), w, w + 3);
        int k = inputs - 1; // the last input varies fastest
        while (k >= 0 && ++node[k] == grid)
            node[k--] = 0;
        if (k < 0)
            return table;
    }
}

// An affine CLUT from Lab (engine words) to a device space: each output a
// mix of the inputs with non-negative weights summing to at most 1.
std::vector<std::uint16_t> affineFromLab(int outputs, int grid)
{
    const double weights[4][4] = {
        {0.5, 0.25, 0.25, 0.0}, {0.2, 0.6, 0.0, 0.1}, {0.3, 0.0, 0.6, 0.05}, {0.7, 0.1, 0.1, 0.0}};
    std::vector<std::uint16_t> table;
    for (int l = 0; l < grid; ++l)
        for (int a = 0; a < grid; ++a)
            for (int b = 0; b < grid; ++b) {
                const double in[3] = {65535.0 * l / (grid - 1), 65535.0 * a / (grid - 1), 65535.0 * b / (grid - 1)};
                for (int o = 0; o < outputs; ++o)
                    table.push_back(word(weights[o][3] * 65535.0 + weights[o][0] * in[0] + weights[o][1] * in[1]
                                         + weights[o][2] * in[2]));
            }
    return table;
}

using CurvesPtr = std::unique_ptr<NxoTransferCurves>;

CurvesPtr gammaCurves(int channels)
{
    CurvesPtr c(new NxoTransferCurves{});
    const double g[4] = {1.8, 2.2, 0.7, 1.3};
    EXPECT_EQ(nxoTransferCurvesSetGammas(c.get(), channels, g, 0.0), 0);
    return c;
}

// Lab curves that bend the a and b axes about their centre.
CurvesPtr labCurves()
{
    CurvesPtr c(new NxoTransferCurves{});
    EXPECT_EQ(nxoTransferCurvesSet(c.get(), nxoTransferSymmetricLog, 3, nullptr), 0);
    return c;
}

const std::int32_t mixing[12] = {0xE000, 0x1000, 0x1000, 0x0800, 0xF000, 0x0800, 0x0400, 0x0400, 0xF800, 0, 0, 0};

// What one tag of a test profile holds.
enum class Tag {
    Lut16,       // v2 lut16 sampled through curves
    BOnly,       // v4 B curves only (3 -> 3)
    BMatrix,     // v4 B curves and matrix (3 -> 3)
    MMatrixClut, // v4 A, CLUT, M, matrix, B
    ClutA        // v4 A, CLUT, B
};

struct Case {
    const char* name;
    NxoSignature device;
    Tag tag;
};

const Case cases[] = {
    {"lut16_rgb", nxoSig('R', 'G', 'B', ' '), Tag::Lut16},
    {"lut16_cmyk", nxoSig('C', 'M', 'Y', 'K'), Tag::Lut16},
    {"v4_b_curves_only", nxoSig('R', 'G', 'B', ' '), Tag::BOnly},
    {"v4_b_curves_and_matrix", nxoSig('R', 'G', 'B', ' '), Tag::BMatrix},
    {"v4_m_curves_matrix_clut", nxoSig('C', 'M', 'Y', 'K'), Tag::MMatrixClut},
    {"v4_clut_and_a_curves", nxoSig('C', 'M', 'Y', 'K'), Tag::ClutA},
};

constexpr int grid = 17;

// Writes the A2B0 (device to Lab) and B2A0 (Lab to device) tags of a case.
void writeTags(NxoProfile* p, const Case& c)
{
    const int channels = nxoChannelCount(c.device);
    const CurvesPtr device = gammaCurves(channels);
    const CurvesPtr pcs = labCurves();
    const std::vector<std::uint16_t> toLab = curvedToLab(c.device, grid);
    const std::vector<std::uint16_t> fromLab = affineFromLab(channels, grid);
    std::uint8_t grids[16] = {};
    std::fill(grids, grids + channels, grid);
    std::uint8_t labGrids[16] = {grid, grid, grid};
    switch (c.tag) {
    case Tag::Lut16: {
        const NxoLut16Request forward{p,       tagA2B0, c.device, device.get(), lab,
                                      nullptr, nullptr, grid,     256,          toLab.data()};
        const NxoLut16Request inverse{p,       tagB2A0, lab, nullptr,       c.device, device.get(),
                                      nullptr, grid,    256, fromLab.data()};
        ASSERT_EQ(nxoSetProfileLut16FromCurves(&forward), 0);
        ASSERT_EQ(nxoSetProfileLut16FromCurves(&inverse), 0);
        return;
    }
    case Tag::BOnly:
    case Tag::BMatrix: {
        const std::int32_t* m = c.tag == Tag::BMatrix ? mixing : nullptr;
        ASSERT_EQ(nxoSetProfileLutAB(p, tagA2B0, c.device, nullptr, lab, pcs.get(), m, nullptr, 256, nullptr), 0);
        ASSERT_EQ(nxoSetProfileLutAB(p, tagB2A0, lab, pcs.get(), c.device, nullptr, m, nullptr, 256, nullptr), 0);
        return;
    }
    case Tag::MMatrixClut:
    case Tag::ClutA: {
        const std::int32_t* m = c.tag == Tag::MMatrixClut ? mixing : nullptr;
        ASSERT_EQ(nxoSetProfileLutAB(p, tagA2B0, c.device, device.get(), lab, nullptr, m, grids, 256, toLab.data()), 0);
        ASSERT_EQ(
            nxoSetProfileLutAB(p, tagB2A0, lab, nullptr, c.device, device.get(), m, labGrids, 256, fromLab.data()), 0);
        return;
    }
    }
}

std::string writeProfile(const Case& c)
{
    const std::string path = scratchPath(std::string(c.name) + ".icc");
    NxoFileSpec spec;
    EXPECT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), 0);
    NxoProfile* p = nullptr;
    const bool cmyk = c.device == nxoSig('C', 'M', 'Y', 'K');
    EXPECT_EQ(nxoCreateProfile(&p, &spec, 0, cmyk ? nxoSig('p', 'r', 't', 'r') : nxoSig('s', 'c', 'n', 'r'), c.device,
                               lab, 0, c.tag == Tag::Lut16 ? 0 : version4),
              0);
    EXPECT_EQ(nxoSetProfileDescription(p, c.name), 0);
    EXPECT_EQ(nxoSetProfileCopyright(p, "No copyright"), 0);
    EXPECT_EQ(nxoSetProfileXYZTag(p, nxoSig('w', 't', 'p', 't'), 96.42, 100.0, 82.49), 0);
    writeTags(p, c);
    EXPECT_EQ(nxoSaveProfile(p), 0);
    nxoFreeProfile(p);
    return path;
}

// A written profile opened by both engines, each answering device words
// with Lab and Lab with device words (relative colorimetric).
class BothEngines {
public:
    BothEngines(const std::string& path, cmsUInt32Number deviceType)
        : profile_(path)
        , labProfile_(cmsCreateLab4Profile(nullptr))
        , oracles_(profile_.lcms, deviceType, labProfile_, INTENT_RELATIVE_COLORIMETRIC)
    {
        if (profile_.ours == nullptr)
            return;
        const std::int16_t intent = 1;
        NxoProfile* chain[1] = {profile_.ours};
        built_ = nxoBuildTransform(toLab_, 0, lab, 1, chain, &intent) == nxoNoErr
                 && nxoBuildTransform(fromLab_, lab, 0, 1, chain, &intent) == nxoNoErr;
    }
    ~BothEngines()
    {
        nxoDeleteTransform(toLab_);
        nxoDeleteTransform(fromLab_);
        cmsCloseProfile(labProfile_);
    }
    BothEngines(const BothEngines&) = delete;
    BothEngines& operator=(const BothEngines&) = delete;

    // Empty when both engines can answer; else which cannot.
    std::string failure() const
    {
        if (profile_.lcms == nullptr || oracles_.toLab == nullptr || oracles_.fromLab == nullptr)
            return "LittleCMS cannot use the profile";
        return built_ ? "" : "the engine cannot use the profile";
    }
    cmsHPROFILE lcms() const { return profile_.lcms; }
    NxoErr toLab(const std::uint16_t* device, double* ours, cmsCIELab* theirs) const
    {
        std::uint16_t words[3] = {};
        const NxoErr err = nxoTranslatePixel(device, words, toLab_, 2);
        nxoDecodeEngineColor16(lab, words, ours);
        cmsDoTransform(oracles_.toLab, device, theirs, 1);
        return err;
    }
    NxoErr fromLab(const cmsCIELab& in, std::uint16_t* ours, std::uint16_t* theirs) const
    {
        const double values[3] = {in.L, in.a, in.b};
        std::uint16_t words[3];
        nxoEncodeEngineColor16(lab, values, words);
        cmsDoTransform(oracles_.fromLab, &in, theirs, 1);
        return nxoTranslatePixel(words, ours, fromLab_, 2);
    }

private:
    OpenedProfile profile_;
    cmsHPROFILE labProfile_;
    LabOracles oracles_;
    NxoTransform* toLab_ = nxoCreateTransform();
    NxoTransform* fromLab_ = nxoCreateTransform();
    bool built_ = false;
};

class WrittenLutProfiles : public ::testing::TestWithParam<Case> {};

TEST_P(WrittenLutProfiles, AgreeWithLittleCms)
{
    const Case& c = GetParam();
    const std::string path = writeProfile(c);
    const bool cmyk = c.device == nxoSig('C', 'M', 'Y', 'K');
    const BothEngines engines(path, cmyk ? TYPE_CMYK_16 : TYPE_RGB_16);
    ASSERT_EQ(engines.failure(), "") << path;
    ASSERT_NE(cmsReadTag(engines.lcms(), cmsSigAToB0Tag), nullptr);
    ASSERT_NE(cmsReadTag(engines.lcms(), cmsSigBToA0Tag), nullptr);
    const int channels = cmyk ? 4 : 3;

    std::mt19937 random(2024);
    std::uniform_int_distribution<int> words(0, 65535);
    std::uniform_real_distribution<double> lightness(0.0, 100.0);
    std::uniform_real_distribution<double> chroma(-127.0, 127.0);
    DeltaStats forward;
    int worstInk = 0;
    for (int s = 0; s < samples; ++s) {
        std::uint16_t device[4];
        for (std::uint16_t& d : device)
            d = static_cast<std::uint16_t>(words(random));
        double ours[3];
        cmsCIELab theirs{};
        ASSERT_EQ(engines.toLab(device, ours, &theirs), nxoNoErr);
        forward.add(ciede2000({ours[0], ours[1], ours[2]}, theirs));

        const cmsCIELab in{lightness(random), chroma(random), chroma(random)};
        std::uint16_t ourInk[4] = {};
        std::uint16_t theirInk[4] = {};
        ASSERT_EQ(engines.fromLab(in, ourInk, theirInk), nxoNoErr);
        for (int k = 0; k < channels; ++k)
            worstInk = std::max(worstInk, std::abs(ourInk[k] - theirInk[k]));
    }
    EXPECT_LE(forward.mean(), 0.05) << "worst " << forward.worst << " mean " << forward.mean();
    EXPECT_LE(worstInk, 3);
}

INSTANTIATE_TEST_SUITE_P(Combinations, WrittenLutProfiles, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The tables of a lut tag through the accessors.
struct Tables {
    int inputs = 0, outputs = 0, inEntries = 0, outEntries = 0, grid = 0;
    std::int32_t matrix[9] = {};
    std::vector<std::uint16_t> in, clut, out; // channel after channel
};

Tables readTables(NxoProfile* p, std::uint32_t tag)
{
    Tables t;
    EXPECT_EQ(nxoGetProfileLutHeader(p, tag, &t.inputs, &t.outputs, &t.inEntries, &t.outEntries, &t.grid, t.matrix), 0);
    t.in.resize(static_cast<std::size_t>(t.inputs * t.inEntries));
    t.out.resize(static_cast<std::size_t>(t.outputs * t.outEntries));
    std::vector<std::uint16_t> entry(16);
    for (int i = 0; i < t.inEntries; ++i) {
        EXPECT_EQ(nxoGetLutInputEntry(p, tag, i, entry.data()), 0);
        for (int c = 0; c < t.inputs; ++c)
            t.in[static_cast<std::size_t>(c * t.inEntries + i)] = entry[static_cast<std::size_t>(c)];
    }
    for (int i = 0; i < t.outEntries; ++i) {
        EXPECT_EQ(nxoGetLutOutputEntry(p, tag, i, entry.data()), 0);
        for (int c = 0; c < t.outputs; ++c)
            t.out[static_cast<std::size_t>(c * t.outEntries + i)] = entry[static_cast<std::size_t>(c)];
    }
    std::size_t clutCount = static_cast<std::size_t>(t.outputs);
    for (int k = 0; k < t.inputs; ++k)
        clutCount *= static_cast<std::size_t>(t.grid);
    t.clut.resize(clutCount);
    EXPECT_EQ(nxoGetProfileLutClut(p, tag, t.clut.data(), static_cast<std::uint32_t>(clutCount)), 0);
    return t;
}

// Every lut tag of the ghostscript CMYK profiles (lut16 and lut8) copied
// into a lut16 of a new profile, saved, reopened and read again.
TEST(LutTagCopies, GhostscriptTablesReadBackUnchanged)
{
    const std::string folder = "/usr/share/color/icc/ghostscript/";
    int copied = 0;
    for (const char* name : {"default_cmyk.icc", "ps_cmyk.icc"}) {
        OpenedProfile source(folder + name);
        if (source.ours == nullptr)
            GTEST_SKIP() << "Debian's ghostscript profiles are not installed";
        const std::string path = scratchPath(std::string("copy_") + name);
        NxoFileSpec spec;
        ASSERT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), 0);
        NxoProfile* copy = nullptr;
        ASSERT_EQ(nxoCreateProfile(&copy, &spec, 0, nxoProfileDeviceClass(source.ours),
                                   nxoProfileColorSpace(source.ours), nxoProfilePCS(source.ours), 0, 0),
                  0);
        std::vector<std::uint32_t> tags;
        for (std::uint32_t tag : {tagA2B0, tagB2A0}) {
            if (nxoFindProfileTag(source.ours, tag) < 0)
                continue;
            const Tables t = readTables(source.ours, tag);
            const NxoSignature in = tag == tagA2B0 ? nxoProfileColorSpace(source.ours) : nxoProfilePCS(source.ours);
            const NxoSignature out = tag == tagA2B0 ? nxoProfilePCS(source.ours) : nxoProfileColorSpace(source.ours);
            ASSERT_EQ(nxoSetProfileLut16(copy, tag, in, t.inEntries, t.in.data(), out, t.outEntries, t.out.data(),
                                         t.matrix, t.grid, t.clut.data()),
                      0);
            tags.push_back(tag);
        }
        ASSERT_EQ(nxoSaveProfile(copy), 0);
        nxoFreeProfile(copy);
        OpenedProfile reread(path);
        ASSERT_NE(reread.ours, nullptr);
        ASSERT_NE(reread.lcms, nullptr);
        for (std::uint32_t tag : tags) {
            SCOPED_TRACE(std::string(name) + (tag == tagA2B0 ? " A2B0" : " B2A0"));
            const Tables before = readTables(source.ours, tag);
            const Tables after = readTables(reread.ours, tag);
            EXPECT_EQ(after.inputs, before.inputs);
            EXPECT_EQ(after.outputs, before.outputs);
            EXPECT_EQ(after.grid, before.grid);
            EXPECT_TRUE(std::equal(before.matrix, before.matrix + 9, after.matrix));
            EXPECT_EQ(after.in, before.in);
            EXPECT_EQ(after.clut, before.clut);
            EXPECT_EQ(after.out, before.out);
            ++copied;
        }
    }
    EXPECT_EQ(copied, 4);
}

// Lab at corner n of a CMYK grid of 2 (C slowest, K fastest): the ends of
// the engine's range among them, L = 100, a = 127, b = -128 at corner 7.
std::array<double, 3> cornerLab(int n)
{
    return {n & 1 ? 100.0 : 25.0 + 3.0 * n, n & 2 ? 127.0 : -128.0 + 5.0 * n, n & 4 ? -128.0 : 127.0 - 7.0 * n};
}

// Ink k at Lab corner n of a Lab grid of 2.
std::uint16_t cornerInk(int n, int k)
{
    return static_cast<std::uint16_t>((n * 7 + k * 3) % 11 * 6000);
}

// A CMYK profile of the given version whose A2B0 holds cornerLab and whose
// B2A0 holds cornerInk, both given in the engine's words.
std::string writeCornerProfile(std::uint32_t version)
{
    const std::string path = scratchPath(version == 0 ? "corners_v2.icc" : "corners_v4.icc");
    NxoFileSpec spec;
    EXPECT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), 0);
    NxoProfile* p = nullptr;
    const NxoSignature cmyk = nxoSig('C', 'M', 'Y', 'K');
    EXPECT_EQ(nxoCreateProfile(&p, &spec, 0, nxoSig('p', 'r', 't', 'r'), cmyk, lab, 0, version), 0);
    EXPECT_EQ(nxoSetProfileDescription(p, "corners"), 0);
    EXPECT_EQ(nxoSetProfileCopyright(p, "No copyright"), 0);
    EXPECT_EQ(nxoSetProfileXYZTag(p, nxoSig('w', 't', 'p', 't'), 96.42, 100.0, 82.49), 0);
    std::vector<std::uint16_t> toLab(16 * 3);
    for (int n = 0; n < 16; ++n)
        nxoEncodeEngineColor16(lab, cornerLab(n).data(), &toLab[static_cast<std::size_t>(3 * n)]);
    std::vector<std::uint16_t> fromLab(8 * 4);
    for (int n = 0; n < 8; ++n)
        for (int k = 0; k < 4; ++k)
            fromLab[static_cast<std::size_t>(4 * n + k)] = cornerInk(n, k);
    EXPECT_EQ(nxoSetProfileLut(p, tagA2B0, cmyk, nullptr, lab, nullptr, nullptr, 2, 256, toLab.data()), 0);
    EXPECT_EQ(nxoSetProfileLut(p, tagB2A0, lab, nullptr, cmyk, nullptr, nullptr, 2, 256, fromLab.data()), 0);
    EXPECT_EQ(nxoSaveProfile(p), 0);
    nxoFreeProfile(p);
    return path;
}

class CornerProfiles : public ::testing::TestWithParam<std::uint32_t> {};

// The Lab a table holds in the engine's words is the Lab both engines read
// from the file, in either version's encoding, up to a = 127.
TEST_P(CornerProfiles, BothEnginesReadTheLabWritten)
{
    const std::string path = writeCornerProfile(GetParam());
    const BothEngines engines(path, TYPE_CMYK_16);
    ASSERT_EQ(engines.failure(), "") << path;
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE("device corner " + std::to_string(n));
        std::uint16_t device[4];
        for (int k = 0; k < 4; ++k)
            device[k] = n >> (3 - k) & 1 ? 65535 : 0;
        double ours[3];
        cmsCIELab theirs{};
        ASSERT_EQ(engines.toLab(device, ours, &theirs), nxoNoErr);
        const std::array<double, 3> written = cornerLab(n);
        const double read[2][3] = {{ours[0], ours[1], ours[2]}, {theirs.L, theirs.a, theirs.b}};
        for (const auto& r : read)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(r[c], written[static_cast<std::size_t>(c)], 0.01) << "channel " << c;
    }
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE("Lab corner " + std::to_string(n));
        const cmsCIELab in{n & 4 ? 100.0 : 0.0, n & 2 ? 127.0 : -128.0, n & 1 ? 127.0 : -128.0};
        std::uint16_t ours[4] = {};
        std::uint16_t theirs[4] = {};
        ASSERT_EQ(engines.fromLab(in, ours, theirs), nxoNoErr);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(ours[k], cornerInk(n, k), 2) << "ink " << k;
            EXPECT_NEAR(theirs[k], cornerInk(n, k), 2) << "ink " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, CornerProfiles, ::testing::Values(0u, version4),
                         [](const ::testing::TestParamInfo<std::uint32_t>& param) {
                             return std::string(param.param == 0 ? "lut16_v2" : "lutAB_v4");
                         });

} // namespace
