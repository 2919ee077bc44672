// Building and applying transforms: the stages a chain yields, the errors
// of chains that cannot be built (none of which may hang or leave stages
// behind), and the pixel loop's packing, callbacks and bounds.
#include "profiles/NxoPerceptualBlack.h"
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoStageApply.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/real_profiles_testutil.h"
#include "foundation/numerics/NxoQuantize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Colour-space signatures built with nxoSig and compared with the spaces the engine reports and
// with the ends of its conversion stages.
constexpr std::uint32_t rgb = nxoSig('R', 'G', 'B', ' ');
constexpr std::uint32_t xyz = nxoSig('X', 'Y', 'Z', ' ');
constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
// The installed sRGB profile, opened directly and used as the base file for every patched copy;
// the byte offsets defined further down describe this file's layout.
const std::string srgbPath = "/usr/share/color/icc/colord/sRGB.icc";
// HUEMARO_SOURCE_DIR joins onto the literal at compile time; the trailing slash lets a seed's file
// name be appended with +.
const std::string seeds = HUEMARO_SOURCE_DIR "/colourlib/profiles/fuzz/icc_profile_fuzz_corpus/";

// A profile handle closed at the end of the test.
struct Handle {
    // Failures while opening are recorded with EXPECT, so construction carries on and p can stay
    // null; the test then fails at the open call with the path attached.
    NxoProfile* p = nullptr;
    explicit Handle(const std::string& path)
    {
        NxoFileSpec spec;
        EXPECT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), nxoNoErr);
        EXPECT_EQ(nxoOpenProfile(&p, &spec), nxoNoErr) << path;
    }
    // Freeing in the destructor releases the profile on every way out of a test, including the
    // early return of a failed ASSERT.
    ~Handle() { nxoFreeProfile(p); }
    // Copying is deleted so that one profile is never freed by two handles.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

struct Transform {
    // The default member initializer creates the transform before any constructor body runs, so t
    // is set as soon as the wrapper exists.
    NxoTransform* t = nxoCreateTransform();
    ~Transform() { nxoDeleteTransform(t); }
    Transform() = default;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
};

// Copies one tag's bytes to another signature. Copying the same XYZ tag over a second primary
// makes two columns of the primary matrix equal, so that matrix has no inverse.
void copyTag(NxoProfile* p, std::uint32_t from, std::uint32_t to)
{
    const std::uint8_t* data = nxoProfileTagData(p, from);
    // ASSERT inside a void helper returns from the helper only; the calling test continues with
    // the profile unchanged.
    ASSERT_NE(data, nullptr);
    // The bytes are copied into a vector first, so nxoSetProfileTag never reads from the same
    // profile's storage while it writes into it.
    const std::vector<std::uint8_t> bytes(data, data + nxoProfileTagSize(p, from));
    ASSERT_EQ(nxoSetProfileTag(p, to, static_cast<std::uint32_t>(bytes.size()), bytes.data()), nxoNoErr);
}

// The lut16 seed (an RGB scanner table) made an RGB-to-RGB device link.
void makeDeviceLink(NxoProfile* p)
{
    NxoProfileHeader header;
    ASSERT_EQ(nxoGetProfileHeader(p, &header), nxoNoErr);
    // Changing only the header class and PCS leaves the RGB tables as they are, so the profile now
    // reads as a link from RGB to RGB.
    header.deviceClass = nxoSig('l', 'i', 'n', 'k');
    header.pcs = rgb;
    ASSERT_EQ(nxoSetProfileHeader(p, &header), nxoNoErr);
}

TEST(TransformBuild, ChainsYieldTheirStages)
{
    Handle srgb(srgbPath);
    NxoProfile* one[1] = {srgb.p};
    const std::int16_t absolute = 3;
    {
        Transform forward;
        // With in and out both 0, the spaces come from the chain itself: one display profile on
        // its own goes from its device RGB to its PCS, XYZ, through a single forward matrix stage.
        ASSERT_EQ(nxoBuildTransform(forward.t, 0, 0, 1, one, &absolute), nxoNoErr);
        EXPECT_EQ(forward.t->stageCount, 1);
        EXPECT_EQ(forward.t->stages[0].kind, nxoStageKindMatrixForward);
        EXPECT_EQ(forward.t->singleProfile, 1);
        EXPECT_EQ(nxoTransformInputSpace(forward.t), rgb);
        EXPECT_EQ(nxoTransformOutputSpace(forward.t), xyz);
        EXPECT_EQ(nxoTransformOutputChannels(forward.t), 3);
    }
    {
        // From the PCS: a conversion into the engine's Lab, then the profile inverse.
        Transform inverse;
        // Requesting XYZ in and RGB out turns the direction round, which puts a conversion stage
        // ahead of the profile's inverse.
        ASSERT_EQ(nxoBuildTransform(inverse.t, xyz, rgb, 1, one, &absolute), nxoNoErr);
        ASSERT_EQ(inverse.t->stageCount, 2);
        EXPECT_EQ(inverse.t->stages[0].kind, nxoStageKindConversion);
        EXPECT_EQ(inverse.t->stages[0].block.conversion.from, xyz);
        EXPECT_EQ(inverse.t->stages[0].block.conversion.to, lab);
        EXPECT_EQ(inverse.t->stages[1].kind, nxoStageKindMatrixInverse);
        EXPECT_EQ(nxoTransformOutputSpace(inverse.t), rgb);
    }
    {
        // Two profiles: the intent array's last entry is not read.
        Transform pair;
        NxoProfile* two[2] = {srgb.p, srgb.p};
        const std::int16_t intents[2] = {2, 0};
        ASSERT_EQ(nxoBuildTransform(pair.t, 0, 0, 2, two, intents), nxoNoErr);
        ASSERT_EQ(pair.t->stageCount, 2);
        // Both stages carry intents[0], which is 2, so the 0 at index 1 has no effect.
        EXPECT_EQ(pair.t->stages[0].intent, 2);
        EXPECT_EQ(pair.t->stages[1].intent, 2);
        EXPECT_EQ(pair.t->singleProfile, 0);
        // The same profile on both ends gives back the colour, within the
        // 100-point inverse of the parametric tone curves.
        const std::uint16_t in[3] = {1000, 30000, 65535};
        std::uint16_t out[3] = {};
        // The last argument selects the sample size. 2 means 16-bit words, as here, and 1 means
        // bytes, as in the 8-bit tests below.
        ASSERT_EQ(nxoTranslatePixel(in, out, pair.t, 2), nxoNoErr);
        // 32 of 65535 is about 0.05 % of full scale.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], in[i], 32) << i;
    }
}

TEST(TransformBuild, ForwardMatrixStageSumsThePrimaries)
{
    Handle srgb(srgbPath);
    // Identity tone curves: a 'curv' of no entries (tag data in host order).
    const std::uint32_t identity[3] = {nxoSig('c', 'u', 'r', 'v'), 0, 0};
    // A 12-byte 'curv' (type, reserved, count 0) is written over each of the three tone curves, so
    // the device values reach the matrix unchanged.
    for (std::uint32_t trc : {nxoSig('r', 'T', 'R', 'C'), nxoSig('g', 'T', 'R', 'C'), nxoSig('b', 'T', 'R', 'C')})
        ASSERT_EQ(nxoSetProfileTag(srgb.p, trc, sizeof identity, identity), nxoNoErr);
    NxoProfile* one[1] = {srgb.p};
    const std::int16_t relative = 1;
    Transform t;
    ASSERT_EQ(nxoBuildTransform(t.t, 0, 0, 1, one, &relative), nxoNoErr);
    // primaries holds the 3x3 matrix as nine values; entries i, 3+i and 6+i are summed for output
    // channel i.
    const NxoMatrixTrcRecord& r = t.t->stages[0].block.matrixTrc;
    const std::uint16_t white[3] = {65535, 65535, 65535};
    std::uint16_t out[3] = {};
    // With linear curves, device white (1, 1, 1) times the matrix is the row sum for each channel.
    // The expectation quantizes that sum over 0..2; a sum of 1.0, for example, lands near half
    // scale.
    ASSERT_EQ(nxoTranslatePixel(white, out, t.t, 2), nxoNoErr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i], nxoQuantize16(r.primaries[i] + r.primaries[3 + i] + r.primaries[6 + i], 0.0, 2.0)) << i;
}

TEST(TransformBuild, BadChainsFailWithoutStages)
{
    Handle srgb(srgbPath);
    Handle singular(srgbPath);
    // The green primary is made equal to the red one, which leaves the matrix singular.
    copyTag(singular.p, nxoSig('r', 'X', 'Y', 'Z'), nxoSig('g', 'X', 'Y', 'Z'));
    Handle link(seeds + "lut16.icc");
    makeDeviceLink(link.p);
    Handle gray(seeds + "gray_curv.icc");
    const std::int16_t relative = 1;
    // An intent value outside the ones the other tests use, so no table is selected for it.
    const std::int16_t unknown = 7;
    Handle printer("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    struct Case {
        const char* name;
        std::uint32_t in;
        std::uint32_t out;
        std::vector<NxoProfile*> chain;
        // A null intent means no intent array is passed at all. Otherwise every profile in the
        // chain gets the same value.
        const std::int16_t* intent;
        NxoErr expected;
    };
    const std::vector<Case> cases = {
        {"no profiles", 0, 0, {}, nullptr, nxoErrBadArgument},
        {"null handle", 0, 0, {srgb.p, nullptr}, nullptr, nxoErrBadArgument},
        {"singular primaries used inverse", 0, 0, {srgb.p, singular.p}, &relative, 20104},
        {"device link cannot reach Lab", 0, lab, {link.p}, nullptr, 20704},
        {"display cannot reach CMYK", 0, nxoSig('C', 'M', 'Y', 'K'), {srgb.p}, &relative, 20704},
        {"link output is not the next input", 0, 0, {link.p, gray.p}, nullptr, nxoErrChainSpace},
        {"eleven stages", 0, lab, {srgb.p, srgb.p, srgb.p, srgb.p, srgb.p, srgb.p}, nullptr, nxoErrTooManyStages},
        {"an intent no table is chosen for", 0, 0, {srgb.p, printer.p}, &unknown, nxoErrLutIntent},
        {"device link after a display", 0, 0, {srgb.p, link.p}, nullptr, nxoErrTagAbsent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform t;
        std::vector<NxoProfile*> chain = c.chain;
        // One intent entry per profile. The value is ignored when c.intent is null, because null
        // is then passed in its place.
        std::vector<std::int16_t> intents(chain.size(), c.intent != nullptr ? *c.intent : 0);
        const NxoErr err =
            nxoBuildTransform(t.t, c.in, c.out, static_cast<std::int16_t>(chain.size()),
                              chain.empty() ? nullptr : chain.data(), c.intent != nullptr ? intents.data() : nullptr);
        EXPECT_EQ(err, c.expected);
        // Every failing build must leave the transform with no stages, whatever point it had
        // reached.
        EXPECT_EQ(t.t->stageCount, 0);
    }
    // A null transform is refused before either the chain or the intents are looked at.
    EXPECT_EQ(nxoBuildTransform(nullptr, 0, 0, 1, nullptr, nullptr), nxoErrBadArgument);
}

// colord's sRGB with bytes from at replaced (numbers big-endian, as the
// file holds them), written to the scratch folder.
std::string patchedSrgb(const std::string& name, std::size_t at, const std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(srgbPath, std::ios::binary);
    // Reads the whole file into memory, so the patch below can overwrite bytes in place before the
    // copy is written out.
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    // Each test reuses one file name for all its cases. Each case opens its copy straight away,
    // before the next case overwrites it.
    const std::string path = scratchPath(name);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    return path;
}

// Where colord's sRGB keeps its 'wtpt' and 'chad': the tag table's offset
// and size fields, and the data.
constexpr std::size_t wtptOffsetField = 160;
// In the ICC tag table each entry is 12 bytes (signature, offset, size), starting at 132. 160 and
// 164 are the offset and size of entry 2, and 172 and 176 belong to entry 3.
constexpr std::size_t wtptSizeField = 164;
// 4188 − 4168 = 20 bytes, which is exactly an 'XYZ ' tag: 8 bytes of type and reserved, then three
// 4-byte numbers.
constexpr std::size_t wtptData = 4168;
constexpr std::size_t chadOffsetField = 172;
// A whole 'sf32' adaptation takes 8 + 9 × 4 = 44 bytes, so a size of 40 leaves room for only eight
// numbers.
constexpr std::size_t chadSizeField = 176;
constexpr std::size_t chadData = 4188;

// A 'chad' that is not nine numbers of type 'sf32', or whose adaptation is
// no finite matrix that inverts well, leaves the pair uncorrected: white
// stays white between sRGB and itself, either way round (the type's bytes
// zeroed, or one element huge, once gave an adaptation of next to zeros
// and white came out green).
TEST(TransformBuild, AdaptationsComeOnlyFromWholeSf32Tags)
{
    struct Case {
        const char* name;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    // Each case patches a separate copy of the original file, so only one fault is present at a
    // time.
    std::vector<Case> cases = {
        {"type zeroed", chadData, {0, 0, 0, 0}},
        {"type 'XYZ '", chadData, {'X', 'Y', 'Z', ' '}},
        {"at offset 0", chadOffsetField, {0, 0, 0, 0}},
        {"eight numbers", chadSizeField, {0, 0, 0, 40}},
        {"all zero", chadData + 8, std::vector<std::uint8_t>(36, 0)},
    };
    // Each element in turn near +-32768, the ends of s15Fixed16.
    for (std::size_t k = 0; k < 9; ++k) {
        // Element k starts at chadData + 8 + 4k, past the type and reserved bytes. As s15Fixed16,
        // 0x7FFFFFFF is just under +32768 and 0x80000001 just over −32768.
        cases.push_back({"a huge element", chadData + 8 + 4 * k, {0x7F, 0xFF, 0xFF, 0xFF}});
        cases.push_back({"a huge negative element", chadData + 8 + 4 * k, {0x80, 0x00, 0x00, 0x01}});
    }
    const std::int16_t intents[2] = {1, 1};
    const std::uint16_t white[3] = {65535, 65535, 65535};
    for (const Case& c : cases) {
        Handle changed(patchedSrgb("chad.icc", c.at, c.bytes));
        Handle srgb(srgbPath);
        for (const bool changedFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.at)
                         + (changedFirst ? ", changed first" : ", changed last"));
            // The patched profile is tried as source and as destination, since the adaptation
            // could be read on either side of the pair.
            NxoProfile* chain[2] = {changedFirst ? changed.p : srgb.p, changedFirst ? srgb.p : changed.p};
            Transform t;
            ASSERT_EQ(nxoBuildTransform(t.t, 0, 0, 2, chain, intents), nxoNoErr);
            // Zero on the first stage means no adaptation was taken from the patched tag.
            EXPECT_EQ(t.t->stages[0].adaptation, 0);
            std::uint16_t out[3] = {};
            ASSERT_EQ(nxoTranslatePixel(white, out, t.t, 2), nxoNoErr);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(out[i], 65535, 2) << i;
        }
    }
}

// A 'wtpt' that is not an 'XYZ ' white above 0 is as good as none: the
// display class's missing-tag code, as source and as destination.
TEST(TransformBuild, MediaWhitesAreWholeXyzWhites)
{
    struct Case {
        const char* name;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"type zeroed", wtptData, {0, 0, 0, 0}},
        {"type 'sf32'", wtptData, {'s', 'f', '3', '2'}},
        {"at offset 0", wtptOffsetField, {0, 0, 0, 0}},
        {"two numbers", wtptSizeField, {0, 0, 0, 16}},
        {"white of zeros", wtptData + 8, std::vector<std::uint8_t>(12, 0)},
        {"negative Y", wtptData + 12, {0xFF, 0xFF, 0, 0}},
    };
    const std::int16_t intents[2] = {1, 1};
    for (const Case& c : cases) {
        Handle changed(patchedSrgb("wtpt.icc", c.at, c.bytes));
        Handle srgb(srgbPath);
        for (const bool changedFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (changedFirst ? ", changed first" : ", changed last"));
            NxoProfile* chain[2] = {changedFirst ? changed.p : srgb.p, changedFirst ? srgb.p : changed.p};
            Transform t;
            // Every fault gives the same code, in both orders, so a broken white point is treated
            // exactly like a missing one.
            EXPECT_EQ(nxoBuildTransform(t.t, 0, 0, 2, chain, intents), nxoErrClassTag + 1);
            EXPECT_EQ(t.t->stageCount, 0);
        }
    }
}

TEST(TransformBuild, SingularPrimariesFailTheInverseSetup)
{
    Handle singular(srgbPath);
    // Copying red over blue makes the matrix singular, as in the bad-chain cases.
    copyTag(singular.p, nxoSig('r', 'X', 'Y', 'Z'), nxoSig('b', 'X', 'Y', 'Z'));
    NxoMatrixTrcRecord record{};
    // The third argument picks the direction: 1 sets up the inverse, which fails on a singular
    // matrix, and 0 sets up the forward one.
    EXPECT_EQ(nxoSetupMatrixTrcStage(&record, singular.p, 1, 1), 20104);
    // The failed setup leaves no curve storage behind for the caller to free.
    for (const NxoCurveSet& trc : record.trc)
        EXPECT_EQ(trc.values, nullptr);
    // Forward needs no inverse.
    EXPECT_EQ(nxoSetupMatrixTrcStage(&record, singular.p, 0, 1), nxoNoErr);
    // The forward setup succeeded and allocated curves, so the test frees them itself.
    for (NxoCurveSet& trc : record.trc)
        nxoFreeCurveSet(&trc);
}

TEST(TransformBuild, BuildFromFilesOwnsTheHandles)
{
    NxoFileSpec specs[2];
    ASSERT_EQ(nxoFileSpecFromPath(&specs[0], srgbPath.c_str()), nxoNoErr);
    ASSERT_EQ(nxoFileSpecFromPath(&specs[1], "/usr/share/color/icc/colord/AdobeRGB1998.icc"), nxoNoErr);
    Transform t;
    ASSERT_EQ(nxoBuildTransformFromFiles(t.t, 0, 0, 2, specs, nullptr), nxoNoErr);
    // Zero means the transform opened the two handles from the file specs itself and did not
    // borrow them from the caller.
    EXPECT_EQ(t.t->profilesBorrowed, 0);
    EXPECT_EQ(t.t->stageCount, 2);
    // Making a spec from a path that does not exist succeeds; the failure only appears when the
    // build tries to open it.
    ASSERT_EQ(nxoFileSpecFromPath(&specs[1], "/nonexistent/profile.icc"), nxoNoErr);
    Transform failed;
    EXPECT_NE(nxoBuildTransformFromFiles(failed.t, 0, 0, 2, specs, nullptr), nxoNoErr);
    EXPECT_EQ(failed.t->stageCount, 0);
}

TEST(StageFrame, WhiteAndBlackScalings)
{
    // Absolute to media-relative: the media white becomes D50.
    const double white[3] = {90.0, 95.0, 80.0};
    const double d50[3] = {96.42, 100.0, 82.49};
    std::uint16_t words[3];
    // The colour goes through the engine's 16-bit XYZ encoding, so the 0.01 tolerance also covers
    // quantization.
    nxoEncodeEngineColor16(xyz, white, words);
    ASSERT_EQ(nxoScaleColorByWhites(xyz, words, white, d50), nxoNoErr);
    double v[3];
    nxoDecodeEngineColor16(xyz, words, v);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(v[i], d50[i], 0.01) << i;
    // Version-2 black 0 is the version-4 perceptual black, and back.
    double black[3] = {0.0, 0.0, 0.0};
    ASSERT_EQ(nxoPerceptualBlackToV4(black, xyz), nxoNoErr);
    // The same black, on a 0..1 scale, is the one used by scaleBlack in the oracle test.
    EXPECT_NEAR(black[0], 0.336, 1e-9);
    EXPECT_NEAR(black[1], 0.34731, 1e-9);
    EXPECT_NEAR(black[2], 0.287, 1e-9);
    double grey[3] = {40.0, 5.0, -7.0};
    ASSERT_EQ(nxoPerceptualBlackToV4(grey, lab), nxoNoErr);
    ASSERT_EQ(nxoPerceptualBlackFromV4(grey, lab), nxoNoErr);
    EXPECT_NEAR(grey[0], 40.0, 1e-9);
    EXPECT_NEAR(grey[1], 5.0, 1e-9);
    EXPECT_NEAR(grey[2], -7.0, 1e-9);
    // White stays white.
    double top[3] = {96.42, 100.0, 82.49};
    ASSERT_EQ(nxoPerceptualBlackToV4(top, xyz), nxoNoErr);
    // If the map is linear, black 0 → 0.34731 and white 100 → 100 give a slope of (100 − 0.34731)
    // / 100 = 0.9965269. That is the Y factor in the oracle's scaleBlack.
    EXPECT_NEAR(top[1], 100.0, 1e-4);
}

// Records what the stage callback receives: each call's index and count, the space of the pixel,
// and the first pixel seen.
struct Seen {
    std::vector<std::uint16_t> indices;
    std::vector<std::uint32_t> spaces;
    std::vector<std::uint16_t> firstPixel;
    int cleanups = 0;
};

NxoErr recordStage(std::uint16_t index, std::uint16_t count, std::uint32_t space, std::uint16_t* pixel, void* user)
{
    auto* seen = static_cast<Seen*>(user);
    seen->indices.push_back(index);
    // The count goes into the same vector as the index, so indices alternates index and count for
    // each call.
    seen->indices.push_back(count);
    seen->spaces.push_back(space);
    // Only the first call's pixel is kept, and only three words of it.
    if (seen->firstPixel.empty())
        seen->firstPixel.assign(pixel, pixel + 3);
    return nxoNoErr;
}

NxoErr countCleanup(void* user)
{
    ++static_cast<Seen*>(user)->cleanups;
    return nxoNoErr;
}

TEST(TransformApply, CallbackSeesEveryStageAndTheUnpackedPixel)
{
    Handle srgb(srgbPath);
    NxoProfile* two[2] = {srgb.p, srgb.p};
    Seen seen;
    // A raw transform is used instead of the wrapper, so the test can check what
    // nxoDeleteTransform returns and count the cleanups after it.
    NxoTransform* t = nxoCreateTransform();
    ASSERT_EQ(nxoBuildTransform(t, 0, 0, 2, two, nullptr), nxoNoErr);
    nxoSetTransformCallbacks(t, recordStage, countCleanup, &seen);
    EXPECT_EQ(nxoTransformHasStageCallback(t), 1);
    const std::uint8_t in[3] = {255, 0, 0};
    std::uint8_t out[3] = {};
    ASSERT_EQ(nxoTranslatePixel(in, out, t, 1), nxoNoErr);
    // There are three calls for two stages: indices 0, 1 and 2, each with count 2. Together with
    // the spaces this shows one call before each stage and one after the last.
    EXPECT_EQ(seen.indices, (std::vector<std::uint16_t>{0, 2, 1, 2, 2, 2}));
    EXPECT_EQ(seen.spaces, (std::vector<std::uint32_t>{rgb, xyz, rgb}));
    // The byte 255 reaches the callback unpacked as 255 × 257 = 65535.
    EXPECT_EQ(seen.firstPixel, (std::vector<std::uint16_t>{65535, 0, 0}));
    EXPECT_EQ(out[0], 255);
    EXPECT_LE(out[1], 1);
    EXPECT_LE(out[2], 1);
    EXPECT_EQ(nxoDeleteTransform(t), nxoNoErr);
    EXPECT_EQ(seen.cleanups, 1);
    EXPECT_EQ(nxoDeleteTransform(nullptr), nxoErrNullHandle);
}

TEST(TransformApply, NeutralGreyMakesTheFirstColorimetricColourNeutral)
{
    Handle srgb(srgbPath);
    NxoProfile* one[1] = {srgb.p};
    const std::int16_t relative = 1;
    Transform t;
    ASSERT_EQ(nxoBuildTransform(t.t, lab, 0, 1, one, &relative), nxoNoErr);
    // Neutral grey zeroes a and b of the first colorimetric colour and keeps L, as the decoded
    // first pixel shows.
    nxoSetTransformNeutralGray(t.t, 1);
    Seen seen;
    // A null cleanup callback is accepted alongside a stage callback.
    nxoSetTransformCallbacks(t.t, recordStage, nullptr, &seen);
    const double in[3] = {50.0, 20.0, -10.0};
    double out[3] = {};
    ASSERT_EQ(nxoTranslateValues(t.t, in, out), nxoNoErr);
    double first[3];
    nxoDecodeEngineColor16(lab, seen.firstPixel.data(), first);
    EXPECT_NEAR(first[0], 50.0, 0.01);
    EXPECT_NEAR(first[1], 0.0, 0.01);
    EXPECT_NEAR(first[2], 0.0, 0.01);
    // A neutral colour comes out grey.
    EXPECT_NEAR(out[0], out[1], 0.1);
    EXPECT_NEAR(out[1], out[2], 0.1);
}

TEST(TransformApply, RunsSkipExtraChannelsAndStayInsideTheirBuffers)
{
    Handle srgb(srgbPath);
    Handle adobe("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    NxoProfile* two[2] = {srgb.p, adobe.p};
    Transform t;
    ASSERT_EQ(nxoBuildTransform(t.t, 0, 0, 2, two, nullptr), nxoNoErr);
    // Four bytes per pixel. The fourth byte, 7, is the extra channel the run must skip on input.
    const std::uint8_t rgba[12] = {255, 0, 0, 7, 0, 255, 0, 7, 10, 20, 30, 7};
    // Nine output bytes, plus four guard bytes filled with 0xAB that must remain untouched.
    std::uint8_t out[9 + 4];
    std::memset(out, 0xAB, sizeof out);
    // The arguments after the buffers read as: 3 pixels, 3 input channels, 3 output channels, 1
    // extra input channel, 0 extra output channels, depth 1.
    ASSERT_EQ(nxoTranslatePixels(t.t, nullptr, rgba, out, 3, 3, 3, 1, 0, 1), nxoNoErr);
    for (int i = 0; i < 3; ++i) {
        std::uint8_t one[3] = {};
        // Each pixel translated alone, at the 4-byte stride, must match the batch output byte for
        // byte.
        ASSERT_EQ(nxoTranslatePixel(rgba + 4 * i, one, t.t, 1), nxoNoErr);
        EXPECT_EQ(std::memcmp(one, out + 3 * i, 3), 0) << i;
    }
    for (int i = 9; i < 13; ++i)
        EXPECT_EQ(out[i], 0xAB) << i;
    // Zero pixels write nothing; channel counts that are not the transform's,
    // negative extras and null buffers are refused.
    std::memset(out, 0xAB, sizeof out);
    // A count of zero succeeds without writing anything.
    EXPECT_EQ(nxoTranslatePixels(t.t, nullptr, rgba, out, 0, 3, 3, 1, 0, 1), nxoNoErr);
    EXPECT_EQ(nxoTranslatePixels(t.t, nullptr, rgba, out, 1, 3, 4, 0, 0, 1), nxoErrBadArgument);
    EXPECT_EQ(nxoTranslatePixels(t.t, nullptr, rgba, out, 1, 4, 3, 0, 0, 1), nxoErrBadArgument);
    EXPECT_EQ(nxoTranslatePixels(t.t, nullptr, rgba, out, 1, 3, 3, -1, 0, 1), nxoErrBadArgument);
    EXPECT_EQ(nxoTranslatePixels(t.t, nullptr, nullptr, out, 1, 3, 3, 0, 0, 1), nxoErrBadArgument);
    EXPECT_EQ(nxoTranslatePixels(nullptr, nullptr, rgba, out, 1, 3, 3, 0, 0, 1), nxoErrBadArgument);
    // This check runs after every refused call, so none of them wrote any output.
    for (std::uint8_t b : out)
        EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(nxoTranslatePixel(rgba, out, nullptr, 1), nxoErrBadArgument);
}

TEST(TransformApply, RunsIntoAndOutOfCmykStayInsideTheirBuffers)
{
    Handle srgb(srgbPath);
    Handle printer("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    // Intent 4 is the media-relative intent with black-point compensation, as in the oracle test.
    const std::int16_t intents[2] = {4, 4};
    NxoProfile* toCmyk[2] = {srgb.p, printer.p};
    NxoProfile* fromCmyk[2] = {printer.p, srgb.p};
    Transform rgbToCmyk;
    Transform cmykToRgb;
    ASSERT_EQ(nxoBuildTransform(rgbToCmyk.t, 0, 0, 2, toCmyk, intents), nxoNoErr);
    ASSERT_EQ(nxoBuildTransform(cmykToRgb.t, 0, 0, 2, fromCmyk, intents), nxoNoErr);
    const std::uint8_t rgbIn[9] = {255, 255, 255, 0, 0, 0, 200, 30, 90};
    std::uint8_t cmyk[12 + 4];
    std::memset(cmyk, 0xAB, sizeof cmyk);
    // Three RGB pixels in, four CMYK bytes per pixel out, leaving 16 − 12 = 4 guard bytes.
    ASSERT_EQ(nxoTranslatePixels(rgbToCmyk.t, nullptr, rgbIn, cmyk, 3, 3, 4, 0, 0, 1), nxoNoErr);
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ(cmyk[i], 0xAB) << i;
    // White takes no ink.
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(cmyk[i], 1) << i;
    // Two 16-bit CMYK pixels: no ink at all, then every channel at full ink.
    std::uint16_t cmykWords[8] = {0, 0, 0, 0, 65535, 65535, 65535, 65535};
    std::uint16_t rgbOut[6 + 2];
    for (std::uint16_t& w : rgbOut)
        w = 0xABCD;
    ASSERT_EQ(nxoTranslatePixels(cmykToRgb.t, nullptr, cmykWords, rgbOut, 2, 4, 3, 0, 0, 2), nxoNoErr);
    EXPECT_EQ(rgbOut[6], 0xABCD);
    EXPECT_EQ(rgbOut[7], 0xABCD);
    // Paper white is RGB white; full ink with compensation is about RGB
    // black (its tint lies below the printer's neutral black point).
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(rgbOut[i], 65535 - 256) << i;
        EXPECT_LE(rgbOut[3 + i], 1024) << i;
    }
    // Pixel formats that are not the transform's are refused before anything is written.
    EXPECT_EQ(nxoTranslatePixels(cmykToRgb.t, nullptr, cmykWords, rgbOut, 2, 3, 3, 0, 0, 2), nxoErrBadArgument);
    // Three output channels do not match this transform's CMYK output.
    EXPECT_EQ(nxoTranslatePixels(rgbToCmyk.t, nullptr, rgbIn, cmyk, 1, 3, 3, 0, 0, 1), nxoErrBadArgument);
    EXPECT_EQ(rgbOut[6], 0xABCD);
}

TEST(TransformApply, EightBitPackingOfLabAndDeviceWords)
{
    // 'Lab ' words pack to bytes by division by 257.
    Handle srgb(srgbPath);
    NxoProfile* one[1] = {srgb.p};
    const std::int16_t relative = 1;
    Transform toLab;
    ASSERT_EQ(nxoBuildTransform(toLab.t, 0, lab, 1, one, &relative), nxoNoErr);
    const std::uint16_t whiteWords[3] = {65535, 65535, 65535};
    const std::uint8_t whiteBytes[3] = {255, 255, 255};
    std::uint16_t words[3] = {};
    std::uint8_t bytes[3] = {};
    // 65535 words and 255 bytes are the same white once the bytes are unpacked (255 × 257), so
    // both runs convert the same colour.
    ASSERT_EQ(nxoTranslatePixel(whiteWords, words, toLab.t, 2), nxoNoErr);
    ASSERT_EQ(nxoTranslatePixel(whiteBytes, bytes, toLab.t, 1), nxoNoErr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bytes[i], words[i] / 257) << i;
}

} // namespace
