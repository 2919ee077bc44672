// Transforms through the lookup-table printer profiles that Ghostscript's
// data package installs (default_cmyk.icc: version 2, Lab PCS, a 9-point
// four-input 'mft2' and a 33-point 8-bit 'mft1' back; ps_cmyk.icc: version
// 4, XYZ PCS, 5-point 'mft2' tables with a matrix) against LittleCMS.
//
// - Where both engines evaluate the same tables the 16-bit results agree
//   within 2/65535 per channel: one stage in each direction, on inputs that
//   lie on the edges of the table's grid (all inputs but one at 0 or full
//   scale), where LittleCMS's tetrahedral interpolation and the engine's
//   multilinear one meet.
// - Whole chains (RGB to CMYK, CMYK to RGB, CMYK to Lab, Lab to CMYK, for
//   every intent the profile has tables for) agree as colours: both
//   outputs are read as Lab by LittleCMS and compared with CIEDE2000, at
//   most 0.5 and a mean of at most 0.05.
//
// Differences by design, kept out of the comparison:
// - Inside the grid cells the two interpolations differ. On
//   default_cmyk.icc's 33-point B2A tables that stays below 0.05 CIEDE2000;
//   on its 9-point four-input A2B tables, which LittleCMS interpolates as
//   two tetrahedral interpolations blended along black and the engine
//   multilinearly over all 16 corners, the mean is about 0.1 (worst below
//   0.4): chains from CMYK are held to a mean of 0.15. The 5-point tables of
//   ps_cmyk.icc differ by up to 12 CIEDE2000 inside their cells (mean 2);
//   they are compared on their grid edges only.
// - The RGB side is the version-2 sRGB.icc, so that LittleCMS's automatic
//   black-point compensation of perceptual chains with a version-4 profile
//   stays out (the engine's version-4 perceptual black is tested with the
//   display profiles).
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoStageApply.h"
#include "profiles/NxoTransform.h"
#include "profiles/NxoToneCurves.h"
#include "profiles/NxoTransformApply.h"
#include "profiles/tests/lcms_oracle_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr std::uint32_t xyz = nxoSig('X', 'Y', 'Z', ' ');
const std::string ghostscript = "/usr/share/color/icc/ghostscript/";
const std::string rgbPath = "/usr/share/color/icc/sRGB.icc";
constexpr int samples = 400;

struct Printer {
    std::string file;
    std::vector<std::int16_t> intents; // those with tables of their own, or the one the others fall back on
};

const std::vector<Printer> printers = {{"default_cmyk.icc", {0, 1, 2}}, {"ps_cmyk.icc", {1}}};

cmsUInt32Number pcsType(std::uint32_t pcs)
{
    return pcs == lab ? TYPE_Lab_16 : TYPE_XYZ_16;
}

cmsHPROFILE pcsProfile(std::uint32_t pcs)
{
    return pcs == lab ? cmsCreateLab2Profile(nullptr) : cmsCreateXYZProfile();
}

// A stage of the profile alone, in one direction.
struct OneStage {
    NxoStage* stage = nullptr;
    OneStage(NxoProfile* p, int direction, int intent)
    {
        EXPECT_EQ(nxoNewStage(&stage), nxoNoErr);
        EXPECT_EQ(nxoSetupStage(stage, p, direction, intent), nxoNoErr);
    }
    ~OneStage() { nxoFreeStage(stage); }
    OneStage(const OneStage&) = delete;
    OneStage& operator=(const OneStage&) = delete;
};

// Inputs on the edges of the table's CLUT: every input but one at its
// first or last grid point (through the inverse of its input curve and the
// matrix diagonal, when the table has them), the free one anywhere. Inner
// grid points have no exact 16-bit input, and a word beside a grid line
// already lets the two interpolations part by a few units.
std::vector<std::uint16_t> onGridLines(std::mt19937& random, const NxoLutRecord& r)
{
    std::vector<std::uint16_t> in(r.inputs);
    const int free = std::uniform_int_distribution<int>(0, r.inputs - 1)(random);
    const double* curve = r.inputCurves.values;
    for (int i = 0; i < r.inputs; ++i) {
        const int count = r.inputCurves.counts[i];
        double x = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        if (i != free) {
            x = static_cast<double>(random() % 2);
            if (r.inputCurves.present)
                nxoInvertSampledCurve(curve, count, x, &x);
            if (r.matrixFlag)
                x = std::min(x / r.matrix[4 * i], 1.0);
        }
        curve += count;
        in[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::lround(x * 65535.0));
    }
    return in;
}

class PrinterTables : public ::testing::TestWithParam<Printer> {};

TEST_P(PrinterTables, AgreeOnTheirGridEdges)
{
    OpenedProfile printer(ghostscript + GetParam().file);
    ASSERT_NE(printer.ours, nullptr);
    ASSERT_NE(printer.lcms, nullptr);
    const std::uint32_t pcs = nxoProfilePCS(printer.ours);
    cmsHPROFILE pcsSide = pcsProfile(pcs);
    std::mt19937 random(31337);
    for (std::int16_t intent : GetParam().intents) {
        for (int direction = 0; direction < 2; ++direction) {
            SCOPED_TRACE("intent " + std::to_string(intent) + " direction " + std::to_string(direction));
            OneStage one(printer.ours, direction, intent);
            const NxoLutRecord& r = one.stage->block.lut;
            ASSERT_EQ(one.stage->kind, nxoStageKindLut);
            const bool forward = direction == 0;
            cmsHTRANSFORM oracle = forward ? cmsCreateTransform(printer.lcms, TYPE_CMYK_16, pcsSide, pcsType(pcs),
                                                                static_cast<cmsUInt32Number>(intent), lcmsExact)
                                           : cmsCreateTransform(pcsSide, pcsType(pcs), printer.lcms, TYPE_CMYK_16,
                                                                static_cast<cmsUInt32Number>(intent), lcmsExact);
            ASSERT_NE(oracle, nullptr);
            int worst = 0;
            for (int s = 0; s < samples; ++s) {
                const std::vector<std::uint16_t> in = onGridLines(random, r);
                std::uint16_t words[nxoMaxStageChannels] = {};
                std::copy(in.begin(), in.end(), words);
                std::uint16_t ours[nxoMaxStageChannels] = {};
                std::uint32_t after = 0;
                ASSERT_EQ(nxoApplyStage(one.stage, words, ours, 0, &after, 7, 1), nxoNoErr);
                std::uint16_t theirs[4] = {};
                cmsDoTransform(oracle, in.data(), theirs, 1);
                for (int o = 0; o < r.outputs; ++o)
                    worst = std::max(worst, std::abs(ours[o] - theirs[o]));
            }
            EXPECT_LE(worst, 2);
            std::printf("%s intent %d direction %d: worst %d/65535\n", GetParam().file.c_str(), intent, direction,
                        worst);
            cmsDeleteTransform(oracle);
        }
    }
    cmsCloseProfile(pcsSide);
}

INSTANTIATE_TEST_SUITE_P(Ghostscript, PrinterTables, ::testing::ValuesIn(printers),
                         [](const ::testing::TestParamInfo<Printer>& param) {
                             return param.param.file.substr(0, param.param.file.find('.'));
                         });

// Random colours through whole chains with default_cmyk.icc.
class PrinterChains : public ::testing::TestWithParam<std::int16_t> {
protected:
    void compare(const char* name, NxoTransform* t, cmsHTRANSFORM oracle, int inputs, const LabMeter& meter,
                 double maxMean)
    {
        ASSERT_NE(oracle, nullptr);
        std::mt19937 random(4242);
        std::uniform_int_distribution<int> word(0, 65535);
        DeltaStats stats;
        for (int s = 0; s < samples; ++s) {
            std::uint16_t in[4] = {};
            for (int i = 0; i < inputs; ++i)
                in[i] = static_cast<std::uint16_t>(word(random));
            std::uint16_t ours[4] = {};
            std::uint16_t theirs[4] = {};
            ASSERT_EQ(nxoTranslatePixel(in, ours, t, 2), nxoNoErr);
            cmsDoTransform(oracle, in, theirs, 1);
            stats.add(ciede2000(meter(ours), meter(theirs)));
        }
        EXPECT_LE(stats.worst, 0.5) << name;
        EXPECT_LE(stats.mean(), maxMean) << name;
        std::printf("%s intent %d: worst %.4f mean %.5f\n", name, GetParam(), stats.worst, stats.mean());
        cmsDeleteTransform(oracle);
    }
};

TEST_P(PrinterChains, RgbAndCmykBothWays)
{
    const std::int16_t intent = GetParam();
    const auto lcmsIntent = static_cast<cmsUInt32Number>(intent);
    OpenedProfile rgb(rgbPath);
    OpenedProfile printer(ghostscript + "default_cmyk.icc");
    ASSERT_NE(rgb.ours, nullptr);
    ASSERT_NE(printer.ours, nullptr);
    const std::int16_t intents[2] = {intent, intent};
    struct Direction {
        const char* name;
        const OpenedProfile& from;
        cmsUInt32Number fromFormat;
        const OpenedProfile& to;
        cmsUInt32Number toFormat;
        int inputs;
        double tolerance;
    };
    const Direction directions[] = {{"RGB to CMYK", rgb, TYPE_RGB_16, printer, TYPE_CMYK_16, 3, 0.05},
                                    {"CMYK to RGB", printer, TYPE_CMYK_16, rgb, TYPE_RGB_16, 4, 0.15}};
    for (const Direction& d : directions) {
        NxoProfile* chain[2] = {d.from.ours, d.to.ours};
        NxoTransform* t = nxoCreateTransform();
        ASSERT_EQ(nxoBuildTransform(t, 0, 0, 2, chain, intents), nxoNoErr);
        compare(d.name, t, cmsCreateTransform(d.from.lcms, d.fromFormat, d.to.lcms, d.toFormat, lcmsIntent, lcmsExact),
                d.inputs, LabMeter(d.to.lcms, d.toFormat), d.tolerance);
        nxoDeleteTransform(t);
    }
}

TEST_P(PrinterChains, CmykToAndFromLab)
{
    const std::int16_t intent = GetParam();
    const auto lcmsIntent = static_cast<cmsUInt32Number>(intent);
    OpenedProfile printer(ghostscript + "default_cmyk.icc");
    ASSERT_NE(printer.ours, nullptr);
    cmsHPROFILE labProfile = cmsCreateLab2Profile(nullptr);
    NxoProfile* chain[1] = {printer.ours};
    NxoTransform* toLab = nxoCreateTransform();
    NxoTransform* fromLab = nxoCreateTransform();
    ASSERT_EQ(nxoBuildTransform(toLab, 0, lab, 1, chain, &intent), nxoNoErr);
    ASSERT_EQ(nxoBuildTransform(fromLab, lab, 0, 1, chain, &intent), nxoNoErr);
    EXPECT_EQ(nxoTransformOutputSpace(fromLab), nxoSig('C', 'M', 'Y', 'K'));
    const LabOracles oracles(printer.lcms, TYPE_CMYK_16, labProfile, lcmsIntent);
    ASSERT_NE(oracles.toLab, nullptr);
    ASSERT_NE(oracles.fromLab, nullptr);
    const LabMeter meter(printer.lcms, TYPE_CMYK_16);
    std::mt19937 random(99);
    std::uniform_int_distribution<int> word(0, 65535);
    DeltaStats to;
    DeltaStats from;
    for (int s = 0; s < samples; ++s) {
        std::uint16_t cmyk[4];
        for (std::uint16_t& c : cmyk)
            c = static_cast<std::uint16_t>(word(random));
        double ours[3] = {};
        std::uint16_t labWords[3] = {};
        ASSERT_EQ(nxoTranslatePixel(cmyk, labWords, toLab, 2), nxoNoErr);
        nxoDecodeEngineColor16(lab, labWords, ours);
        cmsCIELab theirs{};
        cmsDoTransform(oracles.toLab, cmyk, &theirs, 1);
        to.add(ciede2000({ours[0], ours[1], ours[2]}, theirs));

        // A colour the printer reaches, back to CMYK.
        const double in[3] = {theirs.L, theirs.a, theirs.b};
        std::uint16_t inWords[3] = {};
        nxoEncodeEngineColor16(lab, in, inWords);
        std::uint16_t ourInk[4] = {};
        std::uint16_t theirInk[4] = {};
        ASSERT_EQ(nxoTranslatePixel(inWords, ourInk, fromLab, 2), nxoNoErr);
        cmsDoTransform(oracles.fromLab, &theirs, theirInk, 1);
        from.add(ciede2000(meter(ourInk), meter(theirInk)));
    }
    EXPECT_LE(to.worst, 0.5);
    EXPECT_LE(to.mean(), 0.15);
    EXPECT_LE(from.worst, 0.5);
    EXPECT_LE(from.mean(), 0.05);
    std::printf("intent %d: to Lab worst %.4f mean %.5f, from Lab worst %.4f mean %.5f\n", intent, to.worst, to.mean(),
                from.worst, from.mean());
    nxoDeleteTransform(toLab);
    nxoDeleteTransform(fromLab);
    cmsCloseProfile(labProfile);
}

INSTANTIATE_TEST_SUITE_P(DefaultCmyk, PrinterChains, ::testing::Values(0, 1, 2));

} // namespace
