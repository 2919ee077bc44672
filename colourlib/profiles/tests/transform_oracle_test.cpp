// Transforms between the installed matrix/TRC display profiles agree with
// LittleCMS's on random 16-bit colours: RGB to RGB, RGB to Lab and Lab to
// RGB, for the perceptual, media-relative and absolute intents, and RGB to
// RGB media-relative with black-point compensation; and so do the grey
// display profiles to and from Lab.
//
// The two engines invert tone curves differently (LittleCMS by a dense
// table, the engine by its curve inverse), so results are compared as
// colours: both RGB outputs are measured as Lab through the destination
// profile by LittleCMS and compared with CIEDE2000.
//
// Two differences are by design and kept out of the comparison:
// - The engine's PCS follows the version-4 perceptual reference, whose black
//   is not 0; a version-2 profile's perceptual PCS is scaled to it and back.
//   Between profiles of different versions the perceptual result therefore
//   carries that black offset, which LittleCMS does not apply; the oracle
//   for such chains is LittleCMS's colorimetric conversion with the same
//   scaling applied in XYZ.
// - For the absolute intent LittleCMS takes the media white of a version-2
//   display profile as D50 and so gives the media-relative result; the
//   engine scales by the profile's 'wtpt' as version 2 defines absolute
//   colorimetry. For version-2 profiles the oracle is LittleCMS's
//   colorimetric conversion with that scaling applied in XYZ.
// - The engine's Lab words hold L 0..100 and a, b within +-128, so Lab
//   colours beyond that (the wide-gamut primaries) are clipped; Lab results
//   are compared where LittleCMS's Lab lies inside that range, and Lab
//   inputs are colours of the profile's own gamut.
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/lcms_oracle_testutil.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr int samples = 400;
constexpr double maxDeltaE = 0.5;
constexpr double maxMeanDeltaE = 0.05;

// The installed display profiles built of primaries and tone curves.
std::vector<std::string> matrixProfiles()
{
    std::vector<std::string> list;
    for (const std::string& path : installedProfiles()) {
        NxoFileSpec spec;
        NxoProfile* p = nullptr;
        if (nxoFileSpecFromPath(&spec, path.c_str()) != nxoNoErr || nxoOpenProfile(&p, &spec) != nxoNoErr)
            continue;
        if (nxoProfileDeviceClass(p) == nxoSig('m', 'n', 't', 'r')
            && nxoProfileColorSpace(p) == nxoSig('R', 'G', 'B', ' ')
            && nxoFindProfileTag(p, nxoSig('r', 'T', 'R', 'C')) >= 0
            && nxoFindProfileTag(p, nxoSig('A', '2', 'B', '0')) < 0)
            list.push_back(path);
        nxoFreeProfile(p);
    }
    return list;
}

bool isVersion4(cmsHPROFILE profile)
{
    return cmsGetEncodedICCversion(profile) >= 0x4000000;
}

// The version-2 to version-4 perceptual black scaling in XYZ (0..1 scale).
void scaleBlack(cmsCIEXYZ* xyz, bool toVersion4)
{
    const double black[3] = {0.00336, 0.0034731, 0.00287};
    const double factor[3] = {0.99651524579962658, 0.9965269, 0.99652079039883623};
    double* v[3] = {&xyz->X, &xyz->Y, &xyz->Z};
    for (int i = 0; i < 3; ++i)
        *v[i] = toVersion4 ? *v[i] * factor[i] + black[i] : (*v[i] - black[i]) / factor[i];
}

// The profile's media white on the 0..1 scale.
cmsCIEXYZ mediaWhite(cmsHPROFILE profile)
{
    const auto* tag = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag));
    return tag != nullptr ? *tag : *cmsD50_XYZ();
}

// xyz times to / from, channel by channel.
void scaleWhite(cmsCIEXYZ* xyz, const cmsCIEXYZ& from, const cmsCIEXYZ& to)
{
    xyz->X *= to.X / from.X;
    xyz->Y *= to.Y / from.Y;
    xyz->Z *= to.Z / from.Z;
}

// LittleCMS's colorimetric conversions between 16-bit RGB and XYZ.
class XyzSide {
public:
    explicit XyzSide(cmsHPROFILE profile)
        : version2_(!isVersion4(profile))
        , white_(mediaWhite(profile))
    {
        cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
        toXyz_ =
            cmsCreateTransform(profile, TYPE_RGB_16, xyzProfile, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, lcmsExact);
        fromXyz_ =
            cmsCreateTransform(xyzProfile, TYPE_XYZ_DBL, profile, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, lcmsExact);
        cmsCloseProfile(xyzProfile);
    }
    ~XyzSide()
    {
        cmsDeleteTransform(toXyz_);
        cmsDeleteTransform(fromXyz_);
    }
    XyzSide(const XyzSide&) = delete;
    XyzSide& operator=(const XyzSide&) = delete;
    // RGB to the PCS of the engine for the intent.
    cmsCIEXYZ toPcs(const std::uint16_t* rgb, int intent, bool scaleV2Black) const
    {
        cmsCIEXYZ xyz{};
        cmsDoTransform(toXyz_, rgb, &xyz, 1);
        if (intent == 3)
            scaleWhite(&xyz, *cmsD50_XYZ(), white_);
        if (intent == 0 && version2_ && scaleV2Black)
            scaleBlack(&xyz, true);
        return xyz;
    }
    void fromPcs(cmsCIEXYZ xyz, int intent, bool scaleV2Black, std::uint16_t* rgb) const
    {
        if (intent == 3)
            scaleWhite(&xyz, white_, *cmsD50_XYZ());
        if (intent == 0 && version2_ && scaleV2Black)
            scaleBlack(&xyz, false);
        cmsDoTransform(fromXyz_, &xyz, rgb, 1);
    }
    bool version2() const { return version2_; }

private:
    bool version2_;
    cmsCIEXYZ white_;
    cmsHTRANSFORM toXyz_;
    cmsHTRANSFORM fromXyz_;
};

bool encodable(const cmsCIELab& v)
{
    return v.L <= 100.0 && std::abs(v.a) <= 127.0 && std::abs(v.b) <= 127.0;
}

class TransformOracle : public ::testing::TestWithParam<std::string> {};

TEST_P(TransformOracle, RgbToRgbAndLabMatchLittleCms)
{
    const std::vector<std::string> all = matrixProfiles();
    ASSERT_FALSE(all.empty());
    // Each profile against the one after it and against sRGB.
    const auto here = std::find(all.begin(), all.end(), GetParam());
    ASSERT_NE(here, all.end());
    const std::string next = here + 1 == all.end() ? all.front() : *(here + 1);
    OpenedProfile source(GetParam());
    ASSERT_NE(source.ours, nullptr);
    ASSERT_NE(source.lcms, nullptr);
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> word(0, 65535);
    for (const std::string& destinationPath : {next, std::string("/usr/share/color/icc/colord/sRGB.icc")}) {
        OpenedProfile destination(destinationPath);
        ASSERT_NE(destination.ours, nullptr);
        const LabMeter meter(destination.lcms, TYPE_RGB_16);
        for (std::int16_t intent : {0, 1, 3, 4}) {
            SCOPED_TRACE(destinationPath + " intent " + std::to_string(intent));
            // Intent 4 is LittleCMS's media-relative intent with its
            // black-point compensation.
            const bool compensated = intent == 4;
            NxoTransform* t = nxoCreateTransform();
            NxoProfile* chain[2] = {source.ours, destination.ours};
            const std::int16_t intents[2] = {intent, intent};
            ASSERT_EQ(nxoBuildTransform(t, 0, 0, 2, chain, intents), nxoNoErr);
            ASSERT_EQ(t->stageCount, 2);
            cmsHTRANSFORM oracle =
                cmsCreateTransform(source.lcms, TYPE_RGB_16, destination.lcms, TYPE_RGB_16,
                                   compensated ? INTENT_RELATIVE_COLORIMETRIC : static_cast<cmsUInt32Number>(intent),
                                   lcmsExact | (compensated ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0));
            ASSERT_NE(oracle, nullptr);
            const XyzSide from(source.lcms);
            const XyzSide to(destination.lcms);
            const bool viaXyz = (intent == 0 && from.version2() != to.version2())
                                || (intent == 3 && (from.version2() || to.version2()));
            DeltaStats stats;
            for (int s = 0; s < samples; ++s) {
                const std::uint16_t in[3] = {static_cast<std::uint16_t>(word(random)),
                                             static_cast<std::uint16_t>(word(random)),
                                             static_cast<std::uint16_t>(word(random))};
                std::uint16_t ours[3] = {};
                std::uint16_t theirs[3] = {};
                ASSERT_EQ(nxoTranslatePixel(in, ours, t, 2), nxoNoErr);
                if (viaXyz)
                    to.fromPcs(from.toPcs(in, intent, true), intent, true, theirs);
                else
                    cmsDoTransform(oracle, in, theirs, 1);
                stats.add(ciede2000(meter(ours), meter(theirs)));
            }
            EXPECT_LE(stats.worst, maxDeltaE);
            EXPECT_LE(stats.mean(), maxMeanDeltaE);
            std::printf("%s -> %s intent %d: worst %.4f mean %.5f\n", GetParam().c_str(), destinationPath.c_str(),
                        intent, stats.worst, stats.mean());
            cmsDeleteTransform(oracle);
            nxoDeleteTransform(t);
        }
    }
}

TEST_P(TransformOracle, ToAndFromLabMatchLittleCms)
{
    OpenedProfile profile(GetParam());
    ASSERT_NE(profile.ours, nullptr);
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    const LabMeter meter(profile.lcms, TYPE_RGB_16);
    std::mt19937 random(815);
    std::uniform_int_distribution<int> word(0, 65535);
    for (std::int16_t intent : {0, 1, 3}) {
        SCOPED_TRACE("intent " + std::to_string(intent));
        NxoProfile* chain[1] = {profile.ours};
        NxoTransform* toLab = nxoCreateTransform();
        NxoTransform* fromLab = nxoCreateTransform();
        ASSERT_EQ(nxoBuildTransform(toLab, 0, lab, 1, chain, &intent), nxoNoErr);
        ASSERT_EQ(nxoBuildTransform(fromLab, lab, 0, 1, chain, &intent), nxoNoErr);
        EXPECT_EQ(nxoTransformOutputSpace(toLab), lab);
        EXPECT_EQ(nxoTransformInputSpace(fromLab), lab);
        EXPECT_EQ(nxoTransformOutputSpace(fromLab), nxoSig('R', 'G', 'B', ' '));
        const auto lcmsIntent = static_cast<cmsUInt32Number>(intent);
        const XyzSide side(profile.lcms);
        const bool viaXyz = intent == 3 && side.version2();
        const LabOracles oracles(profile.lcms, TYPE_RGB_16, labProfile, lcmsIntent);
        ASSERT_NE(oracles.toLab, nullptr);
        ASSERT_NE(oracles.fromLab, nullptr);
        DeltaStats to;
        DeltaStats from;
        for (int s = 0; s < samples; ++s) {
            const std::uint16_t rgb[3] = {static_cast<std::uint16_t>(word(random)),
                                          static_cast<std::uint16_t>(word(random)),
                                          static_cast<std::uint16_t>(word(random))};
            std::uint16_t labWords[3] = {};
            ASSERT_EQ(nxoTranslatePixel(rgb, labWords, toLab, 2), nxoNoErr);
            double ours[3];
            nxoDecodeEngineColor16(lab, labWords, ours);
            cmsCIELab theirs{};
            if (viaXyz) {
                const cmsCIEXYZ xyz = side.toPcs(rgb, intent, false);
                cmsXYZ2Lab(nullptr, &theirs, &xyz);
            } else {
                cmsDoTransform(oracles.toLab, rgb, &theirs, 1);
            }
            if (!encodable(theirs))
                continue;
            to.add(ciede2000({ours[0], ours[1], ours[2]}, theirs));

            // A colour of the profile's gamut, back to RGB.
            const double in[3] = {theirs.L, theirs.a, theirs.b};
            double ourRgb[3] = {};
            ASSERT_EQ(nxoTranslateValues(fromLab, in, ourRgb), nxoNoErr);
            std::uint16_t ourWords[3];
            for (int i = 0; i < 3; ++i)
                ourWords[i] = static_cast<std::uint16_t>(std::lround(ourRgb[i] / 255.0 * 65535.0));
            std::uint16_t theirWords[3] = {};
            const cmsCIELab labIn{in[0], in[1], in[2]};
            if (viaXyz) {
                cmsCIEXYZ xyz{};
                cmsLab2XYZ(nullptr, &xyz, &labIn);
                side.fromPcs(xyz, intent, false, theirWords);
            } else {
                cmsDoTransform(oracles.fromLab, &labIn, theirWords, 1);
            }
            from.add(ciede2000(meter(ourWords), meter(theirWords)));
        }
        EXPECT_GT(to.count, samples / 4);
        EXPECT_LE(to.worst, maxDeltaE);
        EXPECT_LE(to.mean(), maxMeanDeltaE);
        EXPECT_LE(from.worst, maxDeltaE);
        EXPECT_LE(from.mean(), maxMeanDeltaE);
        std::printf("%s intent %d: to Lab worst %.4f mean %.5f, from Lab worst %.4f mean %.5f\n", GetParam().c_str(),
                    intent, to.worst, to.mean(), from.worst, from.mean());
        nxoDeleteTransform(toLab);
        nxoDeleteTransform(fromLab);
    }
    cmsCloseProfile(labProfile);
}

// A negative device's display profile, whose tone curves fall, as the
// destination (once every colour became device 0): colours of its gamut
// from Lab, read back through it by LittleCMS, are the colours asked for.
// LittleCMS only reads the device colours here: its perceptual intent takes
// device 0 for black, and its inverse of the parametric curve is not the
// curve's.
class FallingCurvesOracle : public ::testing::TestWithParam<std::string> {};

TEST_P(FallingCurvesOracle, FromLabReadsBackAsTheColourAskedFor)
{
    OpenedProfile profile(GetParam());
    ASSERT_NE(profile.ours, nullptr);
    const LabMeter meter(profile.lcms, TYPE_RGB_16);
    ASSERT_TRUE(meter.usable());
    std::mt19937 random(2718);
    std::uniform_int_distribution<int> word(0, 65535);
    for (std::int16_t intent : {1, 3}) {
        SCOPED_TRACE("intent " + std::to_string(intent));
        NxoProfile* chain[1] = {profile.ours};
        NxoTransform* fromLab = nxoCreateTransform();
        ASSERT_EQ(nxoBuildTransform(fromLab, lab, 0, 1, chain, &intent), nxoNoErr);
        DeltaStats stats;
        for (int s = 0; s < samples; ++s) {
            const std::uint16_t rgb[3] = {static_cast<std::uint16_t>(word(random)),
                                          static_cast<std::uint16_t>(word(random)),
                                          static_cast<std::uint16_t>(word(random))};
            const cmsCIELab asked = meter(rgb);
            const double in[3] = {asked.L, asked.a, asked.b};
            std::uint16_t inWords[3] = {};
            nxoEncodeEngineColor16(lab, in, inWords);
            std::uint16_t ours[3] = {};
            ASSERT_EQ(nxoTranslatePixel(inWords, ours, fromLab, 2), nxoNoErr);
            // Against the colour the Lab words hold.
            double held[3];
            nxoDecodeEngineColor16(lab, inWords, held);
            stats.add(ciede2000(meter(ours), {held[0], held[1], held[2]}));
        }
        EXPECT_LE(stats.worst, maxDeltaE);
        EXPECT_LE(stats.mean(), maxMeanDeltaE);
        std::printf("%s intent %d: from Lab worst %.4f mean %.5f\n", GetParam().c_str(), intent, stats.worst,
                    stats.mean());
        nxoDeleteTransform(fromLab);
    }
}

// Display profiles whose tone curves turn (their extreme lies before their
// end), step or fall steeply, RGB and grey, as the destination of sRGB at
// the media-relative intent: every grey and random colours, read back
// through the profile by LittleCMS, lie as near to the colour asked for as
// LittleCMS's own transform puts them, or within CIEDE2000 0.25 of that.
// (sRGB's white once went to the device's end, 0.6 of the light of its
// peak.) A grey display gives the colour's lightness.
class ToneCurveFixtureOracle : public ::testing::TestWithParam<std::string> {};

TEST_P(ToneCurveFixtureOracle, FromSrgbLandsAsNearAsLittleCms)
{
    OpenedProfile source("/usr/share/color/icc/colord/sRGB.icc");
    OpenedProfile profile(GetParam());
    ASSERT_NE(profile.ours, nullptr);
    const bool grey = cmsGetColorSpace(profile.lcms) == cmsSigGrayData;
    const cmsUInt32Number type = grey ? TYPE_GRAY_16 : TYPE_RGB_16;
    const LabMeter asked(source.lcms, TYPE_RGB_16);
    const LabMeter meter(profile.lcms, type);
    cmsHTRANSFORM theirs =
        cmsCreateTransform(source.lcms, TYPE_RGB_16, profile.lcms, type, INTENT_RELATIVE_COLORIMETRIC, lcmsExact);
    ASSERT_NE(theirs, nullptr);
    NxoProfile* chain[2] = {source.ours, profile.ours};
    const std::int16_t intents[2] = {1, 1};
    NxoTransform* ours = nxoCreateTransform();
    ASSERT_EQ(nxoBuildTransform(ours, 0, 0, 2, chain, intents), nxoNoErr);
    std::mt19937 random(1618);
    std::uniform_int_distribution<int> word(0, 65535);
    double worst = -HUGE_VAL;
    for (int s = 0; s < 256 + samples; ++s) {
        const auto level = static_cast<std::uint16_t>(s < 256 ? s * 257 : 0);
        std::uint16_t rgb[3] = {level, level, level};
        for (int k = 0; k < 3 && s >= 256; ++k)
            rgb[k] = static_cast<std::uint16_t>(word(random));
        cmsCIELab target = asked(rgb);
        if (grey)
            target.a = target.b = 0.0;
        std::uint16_t mine[3] = {};
        std::uint16_t lcms[3] = {};
        ASSERT_EQ(nxoTranslatePixel(rgb, mine, ours, 2), nxoNoErr);
        cmsDoTransform(theirs, rgb, lcms, 1);
        // The engine's grey word counts ink, LittleCMS's light.
        if (grey)
            mine[0] = static_cast<std::uint16_t>(65535 - mine[0]);
        const double excess = ciede2000(meter(mine), target) - ciede2000(meter(lcms), target);
        EXPECT_LE(excess, 0.25) << rgb[0] << " " << rgb[1] << " " << rgb[2];
        worst = std::max(worst, excess);
    }
    std::printf("%s: at worst %.4f beyond LittleCMS\n", GetParam().c_str(), worst);
    cmsDeleteTransform(theirs);
    nxoDeleteTransform(ours);
}

// Grey display profiles to Lab and back; the engine's grey word counts ink
// (0 is white), LittleCMS's light.
class GrayOracle : public ::testing::TestWithParam<std::string> {};

TEST_P(GrayOracle, ToAndFromLabMatchLittleCms)
{
    OpenedProfile profile(GetParam());
    ASSERT_NE(profile.ours, nullptr);
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLabOracle = cmsCreateTransform(profile.lcms, TYPE_GRAY_16, labProfile, TYPE_Lab_DBL,
                                                   INTENT_RELATIVE_COLORIMETRIC, lcmsExact);
    ASSERT_NE(toLabOracle, nullptr);
    NxoProfile* chain[1] = {profile.ours};
    const std::int16_t relative = 1;
    NxoTransform* toLab = nxoCreateTransform();
    NxoTransform* fromLab = nxoCreateTransform();
    ASSERT_EQ(nxoBuildTransform(toLab, 0, lab, 1, chain, &relative), nxoNoErr);
    ASSERT_EQ(nxoBuildTransform(fromLab, lab, 0, 1, chain, &relative), nxoNoErr);
    std::mt19937 random(99);
    std::uniform_int_distribution<int> word(0, 65535);
    DeltaStats to;
    DeltaStats from;
    for (int s = 0; s < samples; ++s) {
        const auto light = static_cast<std::uint16_t>(word(random));
        const std::uint16_t ink = static_cast<std::uint16_t>(65535 - light);
        std::uint16_t labWords[3] = {};
        ASSERT_EQ(nxoTranslatePixel(&ink, labWords, toLab, 2), nxoNoErr);
        double ours[3];
        nxoDecodeEngineColor16(lab, labWords, ours);
        cmsCIELab theirs{};
        cmsDoTransform(toLabOracle, &light, &theirs, 1);
        to.add(ciede2000({ours[0], ours[1], ours[2]}, theirs));

        const double in[3] = {theirs.L, theirs.a, theirs.b};
        std::uint16_t inWords[3] = {};
        nxoEncodeEngineColor16(lab, in, inWords);
        std::uint16_t back = 0;
        ASSERT_EQ(nxoTranslatePixel(inWords, &back, fromLab, 2), nxoNoErr);
        const auto backLight = static_cast<std::uint16_t>(65535 - back);
        cmsCIELab measured{};
        cmsDoTransform(toLabOracle, &backLight, &measured, 1);
        from.add(ciede2000(measured, theirs));
    }
    EXPECT_LE(to.worst, maxDeltaE);
    EXPECT_LE(to.mean(), maxMeanDeltaE);
    EXPECT_LE(from.worst, maxDeltaE);
    EXPECT_LE(from.mean(), maxMeanDeltaE);
    std::printf("%s: to Lab worst %.4f mean %.5f, from Lab worst %.4f mean %.5f\n", GetParam().c_str(), to.worst,
                to.mean(), from.worst, from.mean());
    cmsDeleteTransform(toLabOracle);
    nxoDeleteTransform(toLab);
    nxoDeleteTransform(fromLab);
    cmsCloseProfile(labProfile);
}

INSTANTIATE_TEST_SUITE_P(Installed, GrayOracle,
                         ::testing::Values("/usr/share/color/icc/Gray.icc", "/usr/share/color/icc/Gray-CIE_L.icc"),
                         profileTestName);

INSTANTIATE_TEST_SUITE_P(Installed, TransformOracle, ::testing::ValuesIn(matrixProfiles()), profileTestName);

// Written into this process's scratch folder: named by the file alone.
std::string writtenName(const ::testing::TestParamInfo<std::string>& info)
{
    return std::filesystem::path(info.param).stem().string();
}

INSTANTIATE_TEST_SUITE_P(Written, FallingCurvesOracle,
                         ::testing::Values(fallingCurvesProfile(false, false), fallingCurvesProfile(false, true)),
                         writtenName);

std::vector<std::string> toneCurveFixtureProfiles()
{
    std::vector<std::string> paths;
    for (const ToneCurveFixture& f : toneCurveFixtures())
        for (const bool grey : {false, true})
            paths.push_back(toneCurveProfile(f.name + (grey ? "_grey" : "_rgb"), grey, f.curve));
    // A measured table whose noise keeps it within 1 % of monotone: searched
    // as monotone, it lands as near.
    paths.push_back(toneCurveProfile("noisy_rgb", false, noisyToneCurve()));
    return paths;
}

INSTANTIATE_TEST_SUITE_P(Written, ToneCurveFixtureOracle, ::testing::ValuesIn(toneCurveFixtureProfiles()), writtenName);

// The grey ones as the installed ones (the way from Lab once gave white).
INSTANTIATE_TEST_SUITE_P(Written, GrayOracle,
                         ::testing::Values(fallingCurvesProfile(true, false), fallingCurvesProfile(true, true)),
                         writtenName);

} // namespace
