// Lookup-table stages on small tables made here: tag choice by intent, the
// version-2 Lab words, the matrix rules, grid layout, and refusal of tags
// whose counts do not fit the tag or the profile's spaces.
#include "profiles/NxoLutStage.h"
#include "profiles/NxoTagByteOrder.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes v as s15Fixed16 by truncation toward zero; for example 0.5 gives 0x8000, 1.0 gives
// 0x10000, and a negative value wraps through int32 to its two's-complement word.
std::uint32_t s15(double v)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 65536));
}

// An 'mft2' in host order: identity tables of two entries, every grid entry
// from value(output).
Bytes mft2(int inputs, int outputs, int grid, const double* matrix, std::uint16_t (*value)(int output))
{
    // The grid holds outputs times grid to the power inputs words; for 3 inputs, 3 outputs and 2
    // points that is 24.
    std::size_t clut = outputs;
    for (int i = 0; i < inputs; ++i)
        clut *= grid;
    // A 52-byte header, then the words: two input-table entries per input, the grid, and two
    // output-table entries per output. For mft2(3, 3, 2, ...) that makes 52 + 2 * (6 + 24 + 6) =
    // 124 bytes.
    Bytes b(52 + 2 * (2 * inputs + clut + 2 * outputs), 0);
    nxoPoke32(b.data(), 0, nxoSig('m', 'f', 't', '2'));
    b[8] = static_cast<std::uint8_t>(inputs);
    b[9] = static_cast<std::uint8_t>(outputs);
    b[10] = static_cast<std::uint8_t>(grid);
    for (int k = 0; k < 9; ++k)
        nxoPoke32(b.data(), 12 + 4 * k, s15(matrix != nullptr ? matrix[k] : (k % 4 == 0 ? 1.0 : 0.0)));
    // Both tables have two entries, 0 and 65535, which makes every curve the identity.
    nxoPoke16(b.data(), 48, 2);
    nxoPoke16(b.data(), 50, 2);
    std::uint32_t at = 52;
    auto put = [&](std::uint16_t w) {
        nxoPoke16(b.data(), at, w);
        at += 2;
    };
    for (int i = 0; i < inputs; ++i) {
        put(0);
        put(65535);
    }
    for (std::size_t e = 0; e < clut; ++e)
        put(value(static_cast<int>(e % outputs)));
    for (int o = 0; o < outputs; ++o) {
        put(0);
        put(65535);
    }
    return b;
}

// An in-memory profile holding a single tag, plus a lookup-table stage bound to it. setup is kept
// apart from construction so that one object can be set up with several directions and intents in
// turn.
struct TableStage {
    NxoProfile* profile = nullptr;
    NxoStage* stage = nullptr;

    TableStage(std::uint32_t space, std::uint32_t pcs, std::uint32_t tag, const Bytes& data)
    {
        nxoNewProfile(&profile, nullptr);
        profile->state.header.colorSpace = space;
        profile->state.header.pcs = pcs;
        // A version-2 header, which the Lab test relies on for its version-2 Lab words.
        profile->state.header.version = 0x02400000;
        nxoSetProfileTag(profile, tag, static_cast<std::uint32_t>(data.size()), data.data());
        nxoNewStage(&stage);
        stage->kind = nxoStageKindLut;
        stage->profile = profile;
    }
    NxoErr setup(int direction, int intent) { return nxoSetupLutStage(&stage->block.lut, profile, direction, intent); }
    ~TableStage()
    {
        // The stage is freed before the profile it points to.
        nxoFreeStage(stage);
        nxoFreeProfile(profile);
    }
};

const std::uint32_t rgb = nxoSig('R', 'G', 'B', ' ');
const std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
const std::uint32_t a2b0 = nxoSig('A', '2', 'B', '0');

// In version-2 16-bit Lab, L 100 is 0xFF00; both it and the larger 0xFFFF must leave as the
// engine's full-scale word, with a and b at 0x8000.
TEST(LutStage, VersionTwoLabLeavesAsEngineLab)
{
    for (std::uint16_t l : {std::uint16_t{0xFF00}, std::uint16_t{0xFFFF}}) {
        // Static, because value is a plain function pointer, so the lambda cannot capture l and
        // reads this instead.
        static std::uint16_t word;
        word = l;
        TableStage t(rgb, lab, a2b0,
                     mft2(3, 3, 2, nullptr, [](int o) { return o == 0 ? word : std::uint16_t(0x8000); }));
        ASSERT_EQ(t.setup(0, 0), nxoNoErr);
        // Every grid entry is the same, so these inputs are arbitrary.
        const std::uint16_t in[10] = {1000, 2000, 3000};
        std::uint16_t out[10] = {};
        ASSERT_EQ(nxoEvalLutStage(t.stage, in, out, 7, 1), nxoNoErr);
        EXPECT_EQ(out[0], 65535) << l;
    }
}

TEST(LutStage, MatrixRules)
{
    // An identity matrix leaves matrixFlag at 0.
    TableStage identity(rgb, lab, a2b0, mft2(3, 3, 2, nullptr, [](int) { return std::uint16_t(0); }));
    ASSERT_EQ(identity.setup(0, 0), nxoNoErr);
    EXPECT_EQ(identity.stage->block.lut.matrixFlag, 0);

    const double m[9] = {0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5};
    TableStage halving(rgb, rgb, a2b0, mft2(3, 3, 2, m, [](int) { return std::uint16_t(0); }));
    ASSERT_EQ(halving.setup(0, 0), nxoNoErr);
    // A non-identity matrix sets matrixFlag.
    EXPECT_EQ(halving.stage->block.lut.matrixFlag, 1);
    const std::uint16_t in[10] = {1000, 2000, 3000};
    std::uint16_t out[10] = {};
    // On the input side the test expects channels 0 and 2 to come back unchanged, 1000 and 3000,
    // even though the matrix halves.
    ASSERT_EQ(nxoEvalLutStage(halving.stage, in, out, nxoSideInput, 1), nxoNoErr);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[2], 3000);
}

TEST(LutStage, TagForIntent)
{
    TableStage t(rgb, lab, a2b0, mft2(3, 3, 2, nullptr, [](int) { return std::uint16_t(0); }));
    std::uint32_t tag = 0;
    // Only A2B0 exists, so a request for A2B2 falls back to it, and intent 2 sets up; intents 7
    // and -1 are refused, and direction 1 has no B2A tag at all.
    ASSERT_EQ(nxoLutTagForIntent(t.profile, nxoSig('A', '2', 'B', '2'), &tag), nxoNoErr);
    EXPECT_EQ(tag, a2b0);
    EXPECT_EQ(t.setup(0, 2), nxoNoErr);
    EXPECT_EQ(t.setup(0, 7), nxoErrLutIntent);
    EXPECT_EQ(t.setup(0, -1), nxoErrLutIntent);
    EXPECT_EQ(t.setup(1, 0), nxoErrTagAbsent);
}

// An 'mAB ' holding only a 16-bit grid.
Bytes gridOnly(const std::vector<int>& grid, int outputs)
{
    // Only the grid offset, at byte 24, is set, so the tag has no curves and no matrix. The grid
    // header is 20 bytes: sixteen point counts, with the precision at byte 48. Each entry holds
    // its own index, so an output word shows which entry was read.
    std::size_t entries = outputs;
    for (int g : grid)
        entries *= g;
    Bytes b(32 + 20 + 2 * entries, 0);
    nxoPoke32(b.data(), 0, nxoSig('m', 'A', 'B', ' '));
    b[8] = static_cast<std::uint8_t>(grid.size());
    b[9] = static_cast<std::uint8_t>(outputs);
    nxoPoke32(b.data(), 24, 32);
    for (std::size_t i = 0; i < grid.size(); ++i)
        b[32 + i] = static_cast<std::uint8_t>(grid[i]);
    b[48] = 2;
    for (std::size_t e = 0; e < entries; ++e)
        nxoPoke16(b.data(), static_cast<std::uint32_t>(52 + 2 * e), static_cast<std::uint16_t>(e));
    return b;
}

TEST(LutStage, GridLayoutAndLastPoint)
{
    TableStage t(rgb, lab, a2b0, gridOnly({9, 17, 33}, 3));
    ASSERT_EQ(t.setup(0, 0), nxoNoErr);
    const NxoLutRecord& r = t.stage->block.lut;
    // The first input varies slowest: its stride is 3 * 17 * 33 = 1683 words, the second's 3 * 33
    // = 99, the third's 3.
    EXPECT_EQ(r.strides[0], 3u * 17 * 33);
    EXPECT_EQ(r.strides[1], 3u * 33);
    EXPECT_EQ(r.strides[2], 3u);
    const std::uint16_t in[10] = {65535, 65535, 65535};
    std::uint16_t out[10] = {};
    ASSERT_EQ(nxoEvalLutStage(t.stage, in, out, 7, 1), nxoNoErr);
    // Full scale picks the last point of every axis: 8 * 1683 + 16 * 99 + 32 * 3 = 15144, and
    // output 2 adds 2, giving 15146.
    EXPECT_EQ(out[2], 9 * 17 * 33 * 3 - 1); // the last entry exactly
}

TEST(LutStage, RefusesTablesThatDoNotFit)
{
    struct Case {
        const char* what;
        Bytes data;
        std::uint32_t tag;
    };
    std::vector<Case> cases;
    // Each case spoils one field of an otherwise valid table; every one must be refused as
    // nxoErrUnexpectedTagType.
    cases.push_back({"grid of 1 point", mft2(3, 3, 1, nullptr, [](int) { return std::uint16_t(0); }), a2b0});
    Bytes zeroGrid = gridOnly({2, 2, 2}, 3);
    // Byte 33 is the second input's point count.
    zeroGrid[33] = 0;
    cases.push_back({"grid of 0 points", zeroGrid, a2b0});
    Bytes eleven = gridOnly({2, 2, 2}, 3);
    // Byte 8 is the input count.
    eleven[8] = 11;
    cases.push_back({"11 inputs", eleven, a2b0});
    Bytes past = gridOnly({2, 2, 2}, 3);
    // The tag is only 100 bytes long, 52 + 2 * 24.
    nxoPoke32(past.data(), 24, 4000);
    cases.push_back({"a grid offset past the tag", past, a2b0});
    Bytes bigGrid = gridOnly({2, 2, 2}, 3);
    // Setting 200 points on the first axis needs 200 * 2 * 2 * 3 = 2400 words, far beyond 100
    // bytes.
    bigGrid[32] = 200;
    cases.push_back({"a grid larger than the tag", bigGrid, a2b0});
    Bytes wrongWay = gridOnly({2, 2, 2}, 3);
    nxoPoke32(wrongWay.data(), 0, nxoSig('m', 'B', 'A', ' '));
    cases.push_back({"a B-to-A pipeline in an A-to-B tag", wrongWay, a2b0});
    Bytes oneEntry = mft2(3, 3, 2, nullptr, [](int) { return std::uint16_t(0); });
    // Bytes 48 and 50 are the input and output table lengths.
    nxoPoke16(oneEntry.data(), 48, 1);
    cases.push_back({"tables of one entry", oneEntry, a2b0});
    Bytes shortTables = mft2(3, 3, 2, nullptr, [](int) { return std::uint16_t(0); });
    nxoPoke16(shortTables.data(), 50, 4000);
    cases.push_back({"output tables past the tag", shortTables, a2b0});
    Bytes xyzType(20, 0);
    nxoPoke32(xyzType.data(), 0, nxoSig('X', 'Y', 'Z', ' '));
    cases.push_back({"a tag of type 'XYZ '", xyzType, a2b0});
    for (const Case& c : cases) {
        TableStage t(rgb, lab, c.tag, c.data);
        EXPECT_EQ(t.setup(0, 0), nxoErrUnexpectedTagType) << c.what;
    }
}

// A grid's entries are one or two bytes: a table of any other precision
// (read as bytes, white came out as L 54) is refused, in 'mAB ' and 'mBA '
// tags alike; A2B1 as the colorimetric intents take it.
TEST(LutStage, GridPrecisionIsOneOrTwoBytes)
{
    const std::uint32_t a2b1 = nxoSig('A', '2', 'B', '1');
    const std::uint32_t b2a0 = nxoSig('B', '2', 'A', '0');
    for (const int precision : {0, 1, 2, 3, 255}) {
        for (const std::uint32_t tag : {a2b1, b2a0}) {
            Bytes data = gridOnly({2, 2, 2}, 3);
            data[48] = static_cast<std::uint8_t>(precision);
            if (tag == b2a0)
                nxoPoke32(data.data(), 0, nxoSig('m', 'B', 'A', ' '));
            // RGB on both sides, so three inputs and three outputs fit either direction.
            TableStage t(rgb, rgb, tag, data);
            // Only precisions 1 and 2 are accepted, and clut16 is set only for 2.
            const NxoErr expected = precision == 1 || precision == 2 ? nxoNoErr : nxoErrUnexpectedTagType;
            EXPECT_EQ(t.setup(tag == b2a0 ? 1 : 0, 1), expected) << "precision " << precision;
            if (expected == nxoNoErr) {
                EXPECT_EQ(t.stage->block.lut.clut16, precision == 2 ? 1 : 0) << "precision " << precision;
            }
        }
    }
}

TEST(LutStage, ChannelCountsMustBeThoseOfTheProfileSpaces)
{
    const std::uint32_t cmyk = nxoSig('C', 'M', 'Y', 'K');
    const std::uint32_t b2a0 = nxoSig('B', '2', 'A', '0');
    const auto zero = [](int) { return std::uint16_t(0); };
    struct Case {
        const char* what;
        std::uint32_t space;
        std::uint32_t tag;
        Bytes data;
        NxoErr expected;
    };
    // The PCS is always Lab, with 3 channels. An A-to-B tag's inputs must match the profile's
    // space and its outputs the PCS; a B-to-A tag is the other way round, so 3 outputs fail
    // against CMYK's 4.
    const Case cases[] = {
        {"RGB into Lab", rgb, a2b0, mft2(3, 3, 2, nullptr, zero), nxoNoErr},
        {"CMYK into Lab", cmyk, a2b0, gridOnly({2, 2, 2, 2}, 3), nxoNoErr},
        {"four inputs in an RGB profile", rgb, a2b0, gridOnly({2, 2, 2, 2}, 3), nxoErrLutInputChannels},
        {"three inputs in a CMYK profile", cmyk, a2b0, mft2(3, 3, 2, nullptr, zero), nxoErrLutInputChannels},
        {"four outputs into Lab", rgb, a2b0, mft2(3, 4, 2, nullptr, zero), nxoErrLutOutputChannels},
        {"three outputs into CMYK", cmyk, b2a0, mft2(3, 3, 2, nullptr, zero), nxoErrLutOutputChannels},
    };
    for (const Case& c : cases) {
        TableStage t(c.space, lab, c.tag, c.data);
        EXPECT_EQ(t.setup(c.tag == b2a0 ? 1 : 0, 0), c.expected) << c.what;
    }
}

TEST(LutStage, StandAloneGrid)
{
    // Two inputs, one output, three points: the value is 100 * (3 i + j).
    std::vector<std::uint16_t> table(9);
    for (int e = 0; e < 9; ++e)
        table[e] = static_cast<std::uint16_t>(100 * e);
    NxoStage* stage = nullptr;
    ASSERT_EQ(nxoNewClutStage(&stage, 2, 1, 3, table.data()), nxoNoErr);
    // Scaled by grid - 1 = 2 these become coordinates 1.5 and 0.5; interpolating a linear table
    // then gives 100 * (3 * 1.5 + 0.5) = 500 raw units.
    const double in[2] = {0.75, 0.25};
    double out[1] = {};
    ASSERT_EQ(nxoProbeClut(stage, in, out), nxoNoErr);
    EXPECT_NEAR(out[0] * 65535, 100 * (3 * 1.5 + 0.5), 1e-9);
    // Not a number reads the grid as 0, never a cell from a wild index.
    const double notANumber[2] = {std::nan(""), 0.5};
    ASSERT_EQ(nxoProbeClut(stage, notANumber, out), nxoNoErr);
    // The NaN coordinate reads as 0 and the other as 1, so the value is 100 * (0 + 1) = 100.
    EXPECT_NEAR(out[0] * 65535, 100 * (3 * 0 + 1), 1e-9);
    nxoFreeStage(stage);
    // Eleven inputs and a one-point grid are refused when the grid stage is made.
    EXPECT_EQ(nxoNewClutStage(&stage, 11, 1, 3, table.data()), nxoErrBadArgument);
    EXPECT_EQ(nxoNewClutStage(&stage, 2, 1, 1, table.data()), nxoErrBadArgument);
}

} // namespace
