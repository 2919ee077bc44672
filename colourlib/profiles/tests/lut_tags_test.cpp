// The lookup-table tag writers' layouts, table lengths and encodings, the
// entry accessors, and the refusals that leave a profile as it was.
#include "print/NxoTransferCurves.h"
#include "profiles/NxoLutTags.h"
#include "profiles/NxoProfileTags.h"
#include "profiles/NxoTagByteOrder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Four-character signatures packed by nxoSig. The two tag constants name the device-to-PCS table
// (A2B0) and the PCS-to-device table (B2A0) that the writers fill.
constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr std::uint32_t rgb = nxoSig('R', 'G', 'B', ' ');
constexpr std::uint32_t cmyk = nxoSig('C', 'M', 'Y', 'K');
constexpr std::uint32_t tagA2B0 = nxoSig('A', '2', 'B', '0');
constexpr std::uint32_t tagB2A0 = nxoSig('B', '2', 'A', '0');

// Lets unique_ptr release a profile through nxoFreeProfile, so the profile is freed even when a
// failed ASSERT returns early from a test.
struct ProfileDeleter {
    void operator()(NxoProfile* p) const { nxoFreeProfile(p); }
};
using ProfilePtr = std::unique_ptr<NxoProfile, ProfileDeleter>;

// Makes a CMYK printer profile with a Lab PCS and no file spec. Version 0 writes lut16 (mft2) tags
// and 0x04200000 writes mBA/mAB tags, as VersionDecidesTheTagKind checks.
ProfilePtr newProfile(std::uint32_t version = 0)
{
    NxoProfile* p = nullptr;
    EXPECT_EQ(nxoCreateProfile(&p, nullptr, 0, nxoSig('p', 'r', 't', 'r'), cmyk, lab, 0, version), 0);
    return ProfilePtr(p);
}

// The raw bytes of a tag, whose type signature sits at offset 0. The offsets below are counted
// from there.
const std::uint8_t* tagBytes(NxoProfile* p, std::uint32_t tag)
{
    return nxoProfileTagData(p, tag);
}

// The cases pin the rounding. 128 is just over half of 255, so it rounds up to 255, but just under
// half of 257, so it falls to the floor of 2. 383 gives 510, 257 and 512 under the three helpers.
TEST(LutTagLengths, TableLengthHelpers)
{
    const struct {
        int n, round255, round257, pow2;
    } cases[] = {{0, 2, 2, 2},         {2, 2, 2, 2},         {128, 255, 2, 128},      {256, 255, 257, 256},
                 {383, 510, 257, 512}, {600, 510, 514, 512}, {4096, 4080, 4112, 4096}};
    for (const auto& c : cases) {
        EXPECT_EQ(nxoLutEntriesRound255(c.n), c.round255) << c.n;
        EXPECT_EQ(nxoLutEntriesRound257(c.n), c.round257) << c.n;
        EXPECT_EQ(nxoLutEntriesPow2(c.n), c.pow2) << c.n;
    }
    EXPECT_EQ(nxoPad4(13), 16u);
    EXPECT_EQ(nxoPad4(16), 16u);
    // CLUT bytes are outputs × 2 bytes a word × grid to the power of the inputs. For CMYK to Lab
    // at grid 9 that is 3 × 2 × 6561 = 39366.
    EXPECT_EQ(nxoLutClutSize(cmyk, lab, 9), 3u * 2u * 9u * 9u * 9u * 9u);
    // Twelve s15Fixed16 values: 0x10000 (1.0) on the diagonal of the 3×3 part, then three offsets.
    // An offset word of 1 alone makes the matrix non-identity, and a null matrix counts as
    // identity.
    const std::int32_t identity[12] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000, 0, 0, 0};
    std::int32_t offset[12];
    std::copy(identity, identity + 12, offset);
    offset[11] = 1;
    EXPECT_EQ(nxoIsIdentityLutMatrix(nullptr), 1);
    EXPECT_EQ(nxoIsIdentityLutMatrix(identity), 1);
    EXPECT_EQ(nxoIsIdentityLutMatrix(offset), 0);
}

// With Lab input, the lengths come out as multiples of 257: 2 becomes 257 and 600 becomes 514.
// Device input keeps 256, and 0 or 2 rise to 3. Input and output tables always share one length.
TEST(Lut16FromCurves, TableLengthsFollowTheInputSpace)
{
    const struct {
        NxoSignature in, out;
        int requested, entries;
    } cases[] = {{lab, cmyk, 2, 257}, {rgb, lab, 256, 256}, {rgb, lab, 2, 3}, {lab, rgb, 600, 514}, {cmyk, lab, 0, 3}};
    for (const auto& c : cases) {
        ProfilePtr p = newProfile();
        const NxoLut16Request r{p.get(), tagA2B0, c.in, nullptr, c.out, nullptr, nullptr, 2, c.requested, nullptr};
        ASSERT_EQ(nxoSetProfileLut16FromCurves(&r), 0) << c.requested;
        int inputs = 0, outputs = 0, inEntries = 0, outEntries = 0, grid = 0;
        ASSERT_EQ(nxoGetProfileLutHeader(p.get(), tagA2B0, &inputs, &outputs, &inEntries, &outEntries, &grid, nullptr),
                  0);
        EXPECT_EQ(inputs, nxoChannelCount(c.in));
        EXPECT_EQ(outputs, nxoChannelCount(c.out));
        EXPECT_EQ(inEntries, c.entries) << c.requested;
        EXPECT_EQ(outEntries, c.entries);
        EXPECT_EQ(grid, 2);
        // A lut16 is a 52-byte header, then 2-byte entries for every input and output channel,
        // then the CLUT. For RGB to Lab, 256 entries at grid 2 give 52 + 2·6·256 + 48 = 3172.
        EXPECT_EQ(nxoProfileTagSize(p.get(), tagA2B0),
                  52u + 2u * (inputs + outputs) * c.entries + nxoLutClutSize(c.in, c.out, 2));
    }
}

// Lab tables convert between the version-2 encoding and the engine's words.
TEST(Lut16FromCurves, LabTablesSpanTheVersion2Encoding)
{
    ProfilePtr p = newProfile();
    const NxoLut16Request r{p.get(), tagB2A0, lab, nullptr, lab, nullptr, nullptr, 2, 2, nullptr};
    ASSERT_EQ(nxoSetProfileLut16FromCurves(&r), 0);
    // Lab input with 2 requested gives 257 entries, as the length test shows. So entries 0, 128
    // and 256 are the two ends and the middle.
    std::uint16_t first[3], middle[3], last[3];
    ASSERT_EQ(nxoGetLutInputEntry(p.get(), tagB2A0, 0, first), 0);
    ASSERT_EQ(nxoGetLutInputEntry(p.get(), tagB2A0, 128, middle), 0);
    ASSERT_EQ(nxoGetLutInputEntry(p.get(), tagB2A0, 256, last), 0);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(last[0], 65535);   // L = 100.39 clamped
    EXPECT_EQ(middle[0], 32895); // L = 50.195 of 100
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(middle[1], 32895); // a just below 0, of the engine's -128..127
    EXPECT_EQ(last[1], 65535);   // a = 127.996 clamped
    // The output tables go the other way: the engine's L = 100 and a = 127
    // are both 0xFF00.
    ASSERT_EQ(nxoGetLutOutputEntry(p.get(), tagB2A0, 256, last), 0);
    EXPECT_EQ(last[0], 65280);
    EXPECT_EQ(last[1], 65280);
}

TEST(LutAB, OnlyBCurvesMakeAHeaderAndTheCurves)
{
    // With no A curves, M curves, matrix or CLUT, only the B curves follow the 32-byte header.
    ProfilePtr p = newProfile(0x04200000u);
    const std::int32_t identity[12] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000, 0, 0, 0};
    ASSERT_EQ(nxoSetProfileLutAB(p.get(), tagB2A0, lab, nullptr, rgb, nullptr, identity, nullptr, 256, nullptr), 0);
    const std::uint8_t* d = tagBytes(p.get(), tagB2A0);
    ASSERT_NE(d, nullptr);
    // Bytes 8 and 9 are the input and output channel counts. The B offset at 12 points just past
    // the header, and the other offsets stay zero. The identity matrix passed in is dropped, so
    // its offset is zero too.
    EXPECT_EQ(nxoPeek32(d, 0), nxoSig('m', 'B', 'A', ' '));
    EXPECT_EQ(d[8], 3);
    EXPECT_EQ(d[9], 3);
    EXPECT_EQ(nxoPeek32(d, 12), 32u);
    for (int offset : {16, 20, 24, 28})
        EXPECT_EQ(nxoPeek32(d, static_cast<std::uint32_t>(offset)), 0u) << offset;
    // Three straight ramps of 2 entries, 16 bytes each; the version-4 Lab
    // encoding is the engine's, so a and b are identities too.
    EXPECT_EQ(nxoProfileTagSize(p.get(), tagB2A0), 32u + 3u * 16u);
    // Curve 1 spans 32 to 47, with its count at 40 and its entries at 44 and 46. Curve 2 starts at
    // 48, so 48+12 and 48+14 are the a channel's two entries, 0 and 65535.
    EXPECT_EQ(nxoPeek32(d, 32), nxoSig('c', 'u', 'r', 'v'));
    EXPECT_EQ(nxoPeek32(d, 40), 2u);
    EXPECT_EQ(nxoPeek16(d, 46), 65535);
    EXPECT_EQ(nxoPeek16(d, 48 + 12), 0);
    EXPECT_EQ(nxoPeek16(d, 48 + 14), 65535);
}

// Which elements each combination brings, in the file order B, A, M,
// matrix, CLUT, and the lengths of their curves.
TEST(LutAB, ElementsPresentByCombination)
{
    std::unique_ptr<NxoTransferCurves> curves(new NxoTransferCurves{});
    const double gammas[4] = {2.0, 2.0, 2.0, 2.0};
    ASSERT_EQ(nxoTransferCurvesSetGammas(curves.get(), 4, gammas, 0.0), 0);
    // The first weight, 0xF000 (0.9375), is not 1, so the matrix is kept. The test finds the
    // matrix by reading that first word at the matrix offset.
    const std::int32_t matrix[12] = {0xF000, 0x1000, 0, 0, 0x10000, 0, 0, 0, 0x10000, 0, 0, 0};
    // 3^4 nodes × 3 Lab outputs. Every word is 0x1234, so the first CLUT word shows whether the
    // data was copied.
    std::vector<std::uint16_t> clut(3 * 3 * 3 * 3 * 3, 0x1234);
    // Grid points per input. Entries past the fourth input stay 0, which the test reads back at
    // d[c + 4].
    const std::uint8_t grid[16] = {3, 3, 3, 3};
    // In these rows a CLUT appears when input curves or CLUT data are given, and A curves come
    // with it. A matrix adds M curves only beside a CLUT.
    const struct {
        const char* name;
        const NxoTransferCurves* inputCurves;
        const std::int32_t* matrix;
        const std::uint16_t* clut;
        bool a, m, mat, c;
    } cases[] = {
        {"B only", nullptr, nullptr, nullptr, false, false, false, false},
        {"matrix without CLUT", nullptr, matrix, nullptr, false, false, true, false},
        {"CLUT from A curves alone", curves.get(), nullptr, nullptr, true, false, false, true},
        {"CLUT and matrix bring M", nullptr, matrix, clut.data(), true, true, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ProfilePtr p = newProfile(0x04200000u);
        ASSERT_EQ(nxoSetProfileLutAB(p.get(), tagA2B0, cmyk, k.inputCurves, lab, nullptr, k.matrix, grid, 256, k.clut),
                  0);
        const std::uint8_t* d = tagBytes(p.get(), tagA2B0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(nxoPeek32(d, 0), nxoSig('m', 'A', 'B', ' '));
        // The mAB header offsets: B at 12, matrix at 16, M at 20, CLUT at 24, A at 28. Zero marks
        // an absent element.
        const std::uint32_t b = nxoPeek32(d, 12), mat = nxoPeek32(d, 16), m = nxoPeek32(d, 20), c = nxoPeek32(d, 24),
                            a = nxoPeek32(d, 28);
        EXPECT_EQ(b, 32u);
        EXPECT_EQ(a != 0, k.a);
        EXPECT_EQ(m != 0, k.m);
        EXPECT_EQ(mat != 0, k.mat);
        EXPECT_EQ(c != 0, k.c);
        // Lab output without curves: B curves of 257 entries (528 bytes).
        EXPECT_EQ(nxoPeek32(d, b + 8), 257u);
        // Each B curve takes 528 bytes: a 12-byte curv header plus 257 two-byte entries is 526,
        // padded to 4. The expected offsets add element sizes in file order, so any change of
        // order or padding shows up here.
        std::uint32_t expectedEnd = 32 + 3 * 528;
        if (k.a) {
            EXPECT_EQ(a, expectedEnd);
            // A curves have 256 entries when curves are given and 2 otherwise. With 256, each
            // curve is pad4(12 + 512) = 524 bytes.
            const std::uint32_t length = k.inputCurves != nullptr ? 256u : 2u;
            EXPECT_EQ(nxoPeek32(d, a + 8), length);
            expectedEnd += 4 * nxoPad4(12 + 2 * length);
        }
        if (k.m) {
            EXPECT_EQ(m, expectedEnd);
            EXPECT_EQ(nxoPeek32(d, m + 8), 257u); // the output side's length
            expectedEnd += 3 * 528;
        }
        if (k.mat) {
            EXPECT_EQ(mat, expectedEnd);
            EXPECT_EQ(nxoPeek32(d, mat), 0xF000u);
            // Twelve 4-byte values: nine weights and three offsets.
            expectedEnd += 48;
        }
        if (k.c) {
            EXPECT_EQ(c, expectedEnd);
            // The CLUT element holds 16 grid-point bytes, the precision byte at 16 (2 bytes a
            // word) and padding, so its data starts at 20. 81 nodes × 3 outputs × 2 bytes + 20 =
            // 506, padded to 508.
            EXPECT_EQ(d[c], 3);
            EXPECT_EQ(d[c + 4], 0); // no fifth input
            EXPECT_EQ(d[c + 16], 2);
            // A CLUT of no data stays zero.
            EXPECT_EQ(nxoPeek16(d, c + 20), k.clut != nullptr ? 0x1234 : 0);
            expectedEnd += nxoPad4(20 + 2 * 3 * 81);
        }
        // The tag ends at the padded end of its last element.
        EXPECT_EQ(nxoProfileTagSize(p.get(), tagA2B0), expectedEnd);
    }
}

TEST(LutAB, VersionDecidesTheTagKind)
{
    for (std::uint32_t version : {0u, 0x04200000u}) {
        ProfilePtr p = newProfile(version);
        const std::int32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
        // The same call writes an mft2 for a version-0 profile and an mBA for version 4.
        ASSERT_EQ(nxoSetProfileLut(p.get(), tagB2A0, lab, nullptr, cmyk, nullptr, matrix, 5, 2, nullptr), 0);
        EXPECT_EQ(nxoProfileTagTypeSignature(p.get(), tagB2A0),
                  version == 0 ? nxoSig('m', 'f', 't', '2') : nxoSig('m', 'B', 'A', ' '));
    }
}

// A lut8 as the handle holds it: 3 inputs, 1 output, grid 2.
void addLut8(NxoProfile* p, std::uint32_t tag)
{
    // The lut8 layout: a 48-byte header holding the matrix (left zero here), 256 bytes of input
    // table per input, the CLUT (2^3 nodes × 1 output = 8 bytes), then 256 bytes per output.
    std::vector<std::uint8_t> bytes(48 + 256 * 3 + 2 * 2 * 2 + 256, 0);
    nxoPoke32(bytes.data(), 0, nxoSig('m', 'f', 't', '1'));
    bytes[8] = 3;
    bytes[9] = 1;
    bytes[10] = 2;
    for (int c = 0; c < 3; ++c)
        bytes[48 + 256 * c + 7] = static_cast<std::uint8_t>(0x40 + c);
    bytes[48 + 768 + 3] = 0x80;       // CLUT entry 3
    bytes[48 + 768 + 8 + 200] = 0xC0; // output entry 200
    ASSERT_EQ(nxoSetProfileTag(p, tag, static_cast<std::uint32_t>(bytes.size()), bytes.data()), 0);
}

TEST(LutEntries, Lut8EntriesAreBytesTimes257)
{
    ProfilePtr p = newProfile();
    addLut8(p.get(), tagA2B0);
    int inEntries = 0, outEntries = 0;
    ASSERT_EQ(nxoGetProfileLutHeader(p.get(), tagA2B0, nullptr, nullptr, &inEntries, &outEntries, nullptr, nullptr), 0);
    EXPECT_EQ(inEntries, 256);
    EXPECT_EQ(outEntries, 256);
    std::uint16_t v[3];
    ASSERT_EQ(nxoGetLutInputEntry(p.get(), tagA2B0, 7, v), 0);
    // Each byte b widens to b × 257, so 0x40 reads as 16448 and 0xFF would read as 65535.
    EXPECT_EQ(v[0], 0x40 * 257);
    EXPECT_EQ(v[2], 0x42 * 257);
    ASSERT_EQ(nxoGetLutOutputEntry(p.get(), tagA2B0, 200, v), 0);
    EXPECT_EQ(v[0], 0xC0 * 257);
    std::uint16_t clut[8];
    ASSERT_EQ(nxoGetProfileLutClut(p.get(), tagA2B0, clut, 8), 0);
    EXPECT_EQ(clut[3], 0x80 * 257);
    const std::uint16_t written[3] = {0x1234, 0xFFFF, 0x00FF};
    // Writing goes the other way and keeps the high byte: 0x1234 stores 0x12, and 0x00FF stores
    // 0x00.
    ASSERT_EQ(nxoSetLutInputEntry(p.get(), tagA2B0, 9, written), 0);
    const std::uint8_t* d = tagBytes(p.get(), tagA2B0);
    EXPECT_EQ(d[48 + 9], 0x12);
    EXPECT_EQ(d[48 + 256 + 9], 0xFF);
    EXPECT_EQ(d[48 + 512 + 9], 0x00);
}

TEST(LutEntries, Lut16EntriesGoBothWays)
{
    ProfilePtr p = newProfile();
    // RGB input with 2 requested gives 3 entries per table, so index 2 is the last valid input
    // entry.
    const NxoLut16Request r{p.get(), tagA2B0, rgb, nullptr, cmyk, nullptr, nullptr, 2, 2, nullptr};
    ASSERT_EQ(nxoSetProfileLut16FromCurves(&r), 0);
    const std::uint16_t in[3] = {1, 2, 3};
    const std::uint16_t out[4] = {4, 5, 6, 7};
    ASSERT_EQ(nxoSetLutInputEntry(p.get(), tagA2B0, 2, in), 0);
    ASSERT_EQ(nxoSetLutOutputEntry(p.get(), tagA2B0, 1, out), 0);
    std::uint16_t back[4] = {};
    ASSERT_EQ(nxoGetLutInputEntry(p.get(), tagA2B0, 2, back), 0);
    EXPECT_EQ(std::vector<std::uint16_t>(back, back + 3), std::vector<std::uint16_t>(in, in + 3));
    ASSERT_EQ(nxoGetLutOutputEntry(p.get(), tagA2B0, 1, back), 0);
    EXPECT_EQ(std::vector<std::uint16_t>(back, back + 4), std::vector<std::uint16_t>(out, out + 4));
    // The output tables follow the CLUT: entry 1 of output channel 3.
    const std::uint8_t* d = tagBytes(p.get(), tagA2B0);
    // 52 header bytes, plus 18 for three 3-entry input tables, plus 64 for 8 nodes of 4 outputs.
    // Channel 3's table starts 3·3 entries further on, and entry 1 is one word more.
    EXPECT_EQ(nxoPeek16(d, 52 + 2 * 3 * 3 + 2 * 4 * 8 + 2 * 1 + 3 * 2 * 3), 7);
}

TEST(LutEntries, Refusals)
{
    ProfilePtr p = newProfile();
    // The kTRC tag has a curve type, so reading it as a lut header gives nxoErrUnexpectedTagType.
    ASSERT_EQ(nxoSetProfileCurveTag(p.get(), nxoSig('k', 'T', 'R', 'C'), 0, nullptr), 0);
    const NxoLut16Request r{p.get(), tagA2B0, rgb, nullptr, cmyk, nullptr, nullptr, 2, 2, nullptr};
    ASSERT_EQ(nxoSetProfileLut16FromCurves(&r), 0);
    std::uint16_t v[4];
    EXPECT_EQ(nxoGetProfileLutHeader(p.get(), nxoSig('k', 'T', 'R', 'C'), nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr),
              nxoErrUnexpectedTagType);
    EXPECT_EQ(nxoGetLutInputEntry(p.get(), tagB2A0, 0, v), nxoErrTagAbsent);
    EXPECT_EQ(nxoGetLutInputEntry(nullptr, tagA2B0, 0, v), nxoErrBadArgument);
    // Index 3 is one past the three entries of each input table.
    EXPECT_EQ(nxoGetLutInputEntry(p.get(), tagA2B0, 3, v), nxoErrBadArgument);
    EXPECT_EQ(nxoGetLutOutputEntry(p.get(), tagA2B0, -1, v), nxoErrBadArgument);
    EXPECT_EQ(nxoSetLutOutputEntry(p.get(), tagA2B0, 0, nullptr), nxoErrBadArgument);
    // A lut16 whose counts promise more than the tag holds.
    std::vector<std::uint8_t> shortTag(60, 0);
    nxoPoke32(shortTag.data(), 0, nxoSig('m', 'f', 't', '2'));
    shortTag[8] = 3;
    shortTag[9] = 3;
    shortTag[10] = 2;
    nxoPoke16(shortTag.data(), 48, 4000);
    nxoPoke16(shortTag.data(), 50, 4000);
    ASSERT_EQ(nxoSetProfileTag(p.get(), tagB2A0, 60, shortTag.data()), 0);
    EXPECT_EQ(nxoGetLutOutputEntry(p.get(), tagB2A0, 3999, v), nxoErrTagRange);
    EXPECT_EQ(nxoSetLutOutputEntry(p.get(), tagB2A0, 3999, v), nxoErrTagRange);
    EXPECT_EQ(nxoGetProfileLutClut(p.get(), tagB2A0, v, 4), nxoErrTagRange);
}

// Bad arguments are refused before anything reaches the profile.
TEST(LutWriters, RefusalsLeaveTheProfileAsItWas)
{
    ProfilePtr p = newProfile(0x04200000u);
    std::vector<std::uint16_t> tables(4 * 4096, 0);
    std::unique_ptr<NxoTransferCurves> broken(new NxoTransferCurves{});
    // A curve set whose type field is 10; the cases below expect nxoErrTransferType for it.
    broken->type = 10;
    // Grids of 1 and 0 for three inputs. Both are refused, like grid 1 and grid 0 for lut16.
    std::uint8_t flat[16] = {1, 1, 1};
    std::uint8_t none[16] = {};
    // A 15-channel input space, which the lut16 writer refuses.
    const NxoLut16Request wide{p.get(), tagA2B0, nxoSig('F', 'C', 'L', 'R'), nullptr, lab, nullptr, nullptr, 2,
                               2,       nullptr};
    // Over the length limit: the writer refuses a request of 5000, as nxoSetProfileLut16 refuses
    // 4097 entries.
    const NxoLut16Request tooLong{p.get(), tagA2B0, rgb, nullptr, lab, nullptr, nullptr, 2, 5000, nullptr};
    const NxoLut16Request badCurve{p.get(), tagA2B0, rgb, broken.get(), lab, nullptr, nullptr, 2, 2, nullptr};
    const NxoLut16Request noHandle{nullptr, tagA2B0, rgb, nullptr, lab, nullptr, nullptr, 2, 2, nullptr};
    // Every call runs while the array is built, left to right, all on the same profile. The final
    // check shows none of them left an A2B0 tag behind.
    const struct {
        const char* name;
        NxoErr got;
        NxoErr expected;
    } cases[] = {
        {"lut16 grid 1",
         nxoSetProfileLut16(p.get(), tagA2B0, rgb, 2, tables.data(), lab, 2, tables.data(), nullptr, 1, nullptr),
         nxoErrBadArgument},
        {"lut16 grid 0",
         nxoSetProfileLut16(p.get(), tagA2B0, rgb, 2, tables.data(), lab, 2, tables.data(), nullptr, 0, nullptr),
         nxoErrBadArgument},
        {"lut16 one entry",
         nxoSetProfileLut16(p.get(), tagA2B0, rgb, 1, tables.data(), lab, 2, tables.data(), nullptr, 2, nullptr),
         nxoErrBadArgument},
        {"lut16 no entries",
         nxoSetProfileLut16(p.get(), tagA2B0, rgb, 2, tables.data(), lab, 0, tables.data(), nullptr, 2, nullptr),
         nxoErrBadArgument},
        {"lut16 4097 entries",
         nxoSetProfileLut16(p.get(), tagA2B0, rgb, 4097, tables.data(), lab, 2, tables.data(), nullptr, 2, nullptr),
         nxoErrBadArgument},
        {"lut16 null tables",
         nxoSetProfileLut16(p.get(), tagA2B0, rgb, 2, nullptr, lab, 2, tables.data(), nullptr, 2, nullptr),
         nxoErrBadArgument},
        {"15 channels", nxoSetProfileLut16FromCurves(&wide), nxoErrBadArgument},
        {"length over the limit", nxoSetProfileLut16FromCurves(&tooLong), nxoErrBadArgument},
        {"curve of a bad type", nxoSetProfileLut16FromCurves(&badCurve), nxoErrTransferType},
        {"null handle", nxoSetProfileLut16FromCurves(&noHandle), nxoErrNoProfile},
        {"AB grid of 1",
         nxoSetProfileLutAB(p.get(), tagA2B0, rgb, nullptr, lab, nullptr, nullptr, flat, 2, tables.data()),
         nxoErrBadArgument},
        {"AB grid of 0",
         nxoSetProfileLutAB(p.get(), tagA2B0, rgb, nullptr, lab, nullptr, nullptr, none, 2, tables.data()),
         nxoErrBadArgument},
        {"AB curve of a bad type",
         nxoSetProfileLutABGrid(p.get(), tagA2B0, rgb, broken.get(), lab, nullptr, 3, 2, nullptr), nxoErrTransferType},
        {"AB null handle", nxoSetProfileLutAB(nullptr, tagA2B0, rgb, nullptr, lab, nullptr, nullptr, none, 2, nullptr),
         nxoErrNoProfile},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.got, k.expected) << k.name;
    // A negative index from nxoFindProfileTag means the tag is absent.
    EXPECT_LT(nxoFindProfileTag(p.get(), tagA2B0), 0);
}

} // namespace
