// Typed tag access: creation, text tags in both profile versions, XYZ,
// curve, colorant and sequence tags.
#include "profiles/NxoProfileTags.h"
#include "profiles/NxoTagByteOrder.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Creates a blank RGB monitor profile with XYZ PCS and creator 'APPL' at the given version; the
// tests below show that version 0 produces 2.4.
NxoProfile* created(std::uint32_t version)
{
    NxoProfile* profile = nullptr;
    EXPECT_EQ(nxoCreateProfile(&profile, nullptr, nxoSig('A', 'P', 'P', 'L'), nxoSig('m', 'n', 't', 'r'),
                               nxoSig('R', 'G', 'B', ' '), nxoSig('X', 'Y', 'Z', ' '), 0, version),
              nxoNoErr);
    return profile;
}

// Defaults: version 2.4, platform 'MSFT', header illuminant X 0x0000F6D6 (D50 X, 0.9642, in
// s15.16), and the modified flag set. A null profile counts as version 2. nxoVersionFromNumber
// puts the major number in the top byte and the minor in the next nibble.
TEST(ProfileCreate, FreshHeaderAndVersions)
{
    NxoProfile* profile = created(0);
    EXPECT_EQ(nxoProfileVersion(profile), 0x02400000u);
    EXPECT_EQ(profile->state.header.platform, nxoSig('M', 'S', 'F', 'T'));
    EXPECT_EQ(profile->state.header.illuminant[0], 0x0000F6D6);
    EXPECT_NE(profile->state.flags & nxoProfileFlagModified, 0u);
    EXPECT_EQ(nxoIsProfileV2(profile), 1);
    EXPECT_EQ(nxoIsProfileV4(profile), 0);
    nxoFreeProfile(profile);
    EXPECT_EQ(nxoVersionFromNumber(2.4), 0x02400000u);
    EXPECT_EQ(nxoVersionFromNumber(4.2), 0x04200000u);
    EXPECT_EQ(nxoIsProfileV2(nullptr), 1);
}

// Version 2 textDescription layout for "abc": ASCII count 4 at 8 (three characters plus NUL),
// ASCII text at 12, then 8 bytes of Unicode language and count and 2 bytes of ScriptCode code,
// which puts the ScriptCode count at 26 and its fixed 67-byte field at 27, so 27 + 67 = 94.
TEST(ProfileText, VersionTwoDescriptionLayout)
{
    NxoProfile* profile = created(0);
    ASSERT_EQ(nxoSetProfileDescription(profile, "abc"), nxoNoErr);
    const std::uint32_t desc = nxoSig('d', 'e', 's', 'c');
    ASSERT_EQ(nxoProfileTagSize(profile, desc), 94u);
    const std::uint8_t* d = nxoProfileTagData(profile, desc);
    EXPECT_EQ(nxoPeek32(d, 8), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 12)), "abc");
    EXPECT_EQ(d[26], 4); // ScriptCode count
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 27)), "abc");
    char text[254];
    ASSERT_EQ(nxoProfileDescription(profile, text), nxoNoErr);
    EXPECT_STREQ(text, "abc");

    // A text longer than the ScriptCode string keeps it whole in the ASCII part.
    const std::string longText(100, 'x');
    ASSERT_EQ(nxoSetProfileDescription(profile, longText.c_str()), nxoNoErr);
    ASSERT_EQ(nxoProfileDescription(profile, text), nxoNoErr);
    EXPECT_EQ(std::string(text), longText);
    // With 100 characters the ASCII part takes 101 bytes, which moves the ScriptCode count to 12 +
    // 101 + 8 + 2 = 123. Its value of 67 shows that the ScriptCode copy is cut to the field size
    // while the ASCII copy stays whole.
    EXPECT_EQ(nxoProfileTagData(profile, desc)[100 + 23], 67);
    nxoFreeProfile(profile);
}

// A version 4 description is 'mluc': a 16-byte header and one 12-byte record at 16 with language
// 'en', length 8 (four UTF-16 units) and offset 28, then the text, giving 36 bytes. The narrow
// \xE9 reads back as U+00E9 in the wide text. A 3-byte buffer keeps two characters and a NUL.
TEST(ProfileText, VersionFourDescriptionIsLocalised)
{
    NxoProfile* profile = created(0x04200000);
    ASSERT_EQ(nxoSetProfileDescription(profile, "abc\xE9"), nxoNoErr);
    const std::uint32_t desc = nxoSig('d', 'e', 's', 'c');
    EXPECT_EQ(nxoProfileTagSize(profile, desc), 36u);
    const std::uint8_t* d = nxoProfileTagData(profile, desc);
    EXPECT_EQ(nxoPeek32(d, 0), nxoSig('m', 'l', 'u', 'c'));
    EXPECT_EQ(nxoPeek16(d, 16), ('e' << 8) | 'n');
    EXPECT_EQ(nxoPeek32(d, 20), 8u);
    EXPECT_EQ(nxoPeek32(d, 24), 28u);
    char narrow[254];
    char16_t wide[254];
    ASSERT_EQ(nxoProfileDescription(profile, narrow), nxoNoErr);
    ASSERT_EQ(nxoProfileDescriptionW(profile, wide), nxoNoErr);
    EXPECT_STREQ(narrow, "abc\xE9");
    EXPECT_EQ(std::u16string(wide), u"abc\u00E9");
    char small[3];
    ASSERT_EQ(nxoReadProfileText(profile, desc, small, 3), nxoNoErr);
    EXPECT_STREQ(small, "ab");
    nxoFreeProfile(profile);
}

// Renaming takes the description from the spec's file name without its extension and writes the
// file, since a fresh open of the same spec finds "Office Monitor".
TEST(ProfileText, RenamingUsesTheFileNameAndSaves)
{
    const std::string path = scratchPath("Office Monitor.ICM");
    NxoFileSpec spec;
    ASSERT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), nxoNoErr);
    NxoProfile* profile = nullptr;
    ASSERT_EQ(nxoCreateProfile(&profile, &spec, 0, nxoSig('m', 'n', 't', 'r'), nxoSig('R', 'G', 'B', ' '),
                               nxoSig('X', 'Y', 'Z', ' '), 0, 0),
              nxoNoErr);
    ASSERT_EQ(nxoRenameProfile(profile), nxoNoErr);
    nxoFreeProfile(profile);
    ASSERT_EQ(nxoOpenProfile(&profile, &spec), nxoNoErr);
    char text[254];
    ASSERT_EQ(nxoProfileDescription(profile, text), nxoNoErr);
    EXPECT_STREQ(text, "Office Monitor");
    nxoFreeProfile(profile);
}

// É and € have Windows-1252 codes 0xC9 and 0x80, while Ł has none and becomes '?'. The wide text
// shows the same '?', so it comes from the narrow text and not from the file name.
TEST(ProfileText, FileNamesBecomeWindows1252Descriptions)
{
    // File names are UTF-8; a description's narrow text is Windows-1252 and
    // must read back as the same characters in both profile versions.
    const struct {
        const char* fileName;
        const char* narrow;
        const char16_t* wide;
    } cases[] = {
        {u8"\u00C9cran \u20AC.icc", "\311cran \200", u"\u00C9cran \u20AC"},
        {u8"\u0141\u00F3dz.icm", "?\363dz", u"?\u00F3dz"},
    };
    for (const std::uint32_t version : {0u, 0x04200000u}) {
        for (const auto& c : cases) {
            const std::string path = scratchPath(c.fileName);
            NxoFileSpec spec;
            ASSERT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), nxoNoErr);
            NxoProfile* profile = nullptr;
            ASSERT_EQ(nxoCreateProfile(&profile, &spec, 0, nxoSig('m', 'n', 't', 'r'), nxoSig('R', 'G', 'B', ' '),
                                       nxoSig('X', 'Y', 'Z', ' '), 0, version),
                      nxoNoErr);
            ASSERT_EQ(nxoRenameProfile(profile), nxoNoErr) << c.narrow;
            nxoFreeProfile(profile);
            ASSERT_EQ(nxoOpenProfile(&profile, &spec), nxoNoErr) << c.narrow;
            char narrow[254];
            char16_t wide[254];
            ASSERT_EQ(nxoProfileDescription(profile, narrow), nxoNoErr);
            ASSERT_EQ(nxoProfileDescriptionW(profile, wide), nxoNoErr);
            EXPECT_STREQ(narrow, c.narrow) << version;
            EXPECT_EQ(std::u16string(wide), c.wide) << version;
            nxoFreeProfile(profile);
        }
    }
}

TEST(ProfileNumbers, XyzCurveAndArrays)
{
    NxoProfile* profile = created(0);
    const std::uint32_t wtpt = nxoSig('w', 't', 'p', 't');
    // XYZ values are passed scaled by 100 and stored as s15.16 of value/100: 96.42 gives 0xF6D6,
    // 100 gives 0x10000 and 82.49 gives 0xD32D. The getter scales back up, and a missing 'bkpt'
    // gives nxoErrTagAbsent.
    ASSERT_EQ(nxoSetProfileXYZTag(profile, wtpt, 96.42, 100, 82.49), nxoNoErr);
    const std::uint8_t* d = nxoProfileTagData(profile, wtpt);
    EXPECT_EQ(nxoPeek32(d, 8), 0x0000F6D6u);
    EXPECT_EQ(nxoPeek32(d, 12), 0x00010000u);
    EXPECT_EQ(nxoPeek32(d, 16), 0x0000D32Du);
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(nxoGetProfileXYZTag(profile, wtpt, &x, &y, &z), nxoNoErr);
    EXPECT_NEAR(x, 96.42, 1e-3);
    EXPECT_EQ(nxoGetProfileXYZTag(profile, nxoSig('b', 'k', 'p', 't'), &x, &y, &z), nxoErrTagAbsent);

    // A one-entry curve is a u8.8 gamma (0x0233 = 563/256 ≈ 2.2) in 12 header bytes plus 2.
    const std::uint16_t gamma = 0x0233;
    const std::uint32_t trc = nxoSig('r', 'T', 'R', 'C');
    ASSERT_EQ(nxoSetProfileCurveTag(profile, trc, 1, &gamma), nxoNoErr);
    EXPECT_EQ(nxoProfileTagSize(profile, trc), 14u);
    EXPECT_EQ(nxoProfileTagTypeSignature(profile, trc), nxoSig('c', 'u', 'r', 'v'));

    const double chad[9] = {1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519};
    ASSERT_EQ(nxoSetProfileChad(profile, chad), nxoNoErr);
    // Nine s15.16 numbers after an 8-byte type header make 8 + 36 = 44.
    EXPECT_EQ(nxoProfileTagSize(profile, nxoSig('c', 'h', 'a', 'd')), 44u);
    nxoFreeProfile(profile);
}

// Each case writes the same bytes into both handle kinds, the wide one by setting the size before
// writing the bytes. Both getters must agree: a type other than 'XYZ ', or a size under the 20
// bytes of an 8-byte header plus three numbers, gives nxoErrUnexpectedTagType.
TEST(ProfileNumbers, XyzGetterReadsOnlyAWholeXyzTag)
{
    // A D50 white's bytes under a type and cut to a size; any type but
    // 'XYZ ' means something else, so both handle variants refuse it.
    const std::uint32_t wtpt = nxoSig('w', 't', 'p', 't');
    const std::uint32_t xyzType = nxoSig('X', 'Y', 'Z', ' ');
    struct Case {
        const char* what;
        std::uint32_t type;
        std::uint32_t size;
        NxoErr expected;
    };
    const Case cases[] = {
        {"an XYZ tag", xyzType, 20, nxoNoErr},
        {"type bytes zeroed", 0, 20, nxoErrUnexpectedTagType},
        {"an sf32 array", nxoSig('s', 'f', '3', '2'), 20, nxoErrUnexpectedTagType},
        {"a curve", nxoSig('c', 'u', 'r', 'v'), 20, nxoErrUnexpectedTagType},
        {"one byte short", xyzType, 19, nxoErrUnexpectedTagType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t bytes[20] = {};
        nxoPoke32(bytes, 0, c.type);
        nxoPoke32(bytes, 8, 0x0000F6D6u);
        nxoPoke32(bytes, 12, 0x00010000u);
        nxoPoke32(bytes, 16, 0x0000D32Du);
        NxoProfile* profile = created(0);
        ASSERT_EQ(nxoSetProfileTag(profile, wtpt, c.size, bytes), nxoNoErr);
        NxoProfileW* wide = nullptr;
        ASSERT_EQ(nxoNewProfileW(&wide, nullptr), nxoNoErr);
        ASSERT_EQ(nxoSetProfileTagSizeW(wide, wtpt, c.size), nxoNoErr);
        ASSERT_EQ(nxoWriteProfileTagBytesW(wide, wtpt, 0, c.size, bytes), nxoNoErr);
        double x = 0, y = 0, z = 0;
        EXPECT_EQ(nxoGetProfileXYZTag(profile, wtpt, &x, &y, &z), c.expected);
        if (c.expected == nxoNoErr) {
            EXPECT_NEAR(z, 82.49, 1e-3);
        }
        EXPECT_EQ(nxoGetProfileXYZTagW(wide, wtpt, &x, &y, &z), c.expected);
        nxoFreeProfileW(wide);
        nxoFreeProfile(profile);
    }
}

TEST(ProfileNumbers, ColorantOrderTableAndSequence)
{
    NxoProfile* profile = created(0);
    // The entry 0x100 reads back as 0, so only its low byte is stored; 17 entries can be stored,
    // but reading them refuses with nxoErrCapacity.
    const std::uint16_t order[4] = {3, 2, 1, 0x100};
    ASSERT_EQ(nxoSetProfileColorantOrder(profile, order, 4), nxoNoErr);
    std::uint16_t back[16] = {};
    std::uint32_t count = 0;
    ASSERT_EQ(nxoGetProfileColorantOrder(profile, back, &count, 0), nxoNoErr);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(back[0], 3);
    EXPECT_EQ(back[3], 0);
    const std::vector<std::uint16_t> many(17, 1);
    ASSERT_EQ(nxoSetProfileColorantOrder(profile, many.data(), 17), nxoNoErr);
    EXPECT_EQ(nxoGetProfileColorantOrder(profile, back, &count, 0), nxoErrCapacity);

    // The caller's record array spaces colorants 10 words apart with three PCS words used, so the
    // second colorant's values sit at 10 to 12. The second name reads back cut to 32 bytes.
    const std::uint16_t records[20] = {100, 200, 300, 0, 0, 0, 0, 0, 0, 0, 400, 500, 600};
    const char* names[2] = {"Cyan", "A name longer than thirty-two bytes in all"};
    ASSERT_EQ(nxoSetProfileColorantTable(profile, records, names, 2, 0), nxoNoErr); // PCS 'XYZ '
    std::uint16_t readRecords[20] = {};
    char readNames[2][33];
    ASSERT_EQ(nxoGetProfileColorantTable(profile, readRecords, readNames, 2, &count), nxoNoErr);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(readNames[0], "Cyan");
    EXPECT_EQ(std::strlen(readNames[1]), 32u);
    EXPECT_EQ(readRecords[12], 600);

    NxoProfile* source = created(0);
    ASSERT_EQ(nxoSetProfileDescription(source, "x"), nxoNoErr);
    NxoProfile* list[2] = {source, source};
    ASSERT_EQ(nxoSetProfileSequence(profile, list, 2), nxoNoErr);
    // Each pseq record is 20 bytes of fixed fields plus two 91-byte descriptions. 91 bytes is a
    // version 2 text description of an empty string, so the source's "x" description does not fill
    // them.
    EXPECT_EQ(nxoProfileTagSize(profile, nxoSig('p', 's', 'e', 'q')), 12u + 2 * (20 + 91 + 91));
    nxoFreeProfile(source);
    nxoFreeProfile(profile);
}

// Before the tag exists, each reader gives nxoErrTagAbsent. A tag sized for two entries (14 bytes
// for 'clro', 88 for 'clrt') with a count of 3 is refused with nxoErrUnexpectedTagType, and count
// keeps its 99.
TEST(ProfileNumbers, ColorantTagsRefuseMissingOrOverrunningCounts)
{
    const std::uint32_t clro = nxoSig('c', 'l', 'r', 'o');
    const std::uint32_t clrt = nxoSig('c', 'l', 'r', 't');
    // Each tag holds room for one entry less than its count says.
    struct Overrun {
        std::uint32_t tag;
        std::uint32_t entrySize;
    };
    for (const Overrun& c : {Overrun{clro, 1}, Overrun{clrt, 38}}) {
        NxoProfile* profile = created(0);
        std::uint16_t order[16] = {};
        std::uint16_t records[30] = {};
        char names[3][33];
        std::uint32_t count = 99;
        const auto read = [&] {
            return c.tag == clro ? nxoGetProfileColorantOrder(profile, order, &count, 0)
                                 : nxoGetProfileColorantTable(profile, records, names, 3, &count);
        };
        EXPECT_EQ(read(), nxoErrTagAbsent);
        const std::uint32_t entries = 3;
        // The tag signature is passed as both the signature and the type, so the reader's type
        // check passes and only the count overrun remains.
        ASSERT_EQ(nxoNewProfileTag(profile, c.tag, c.tag, 12 + (entries - 1) * c.entrySize), nxoNoErr);
        ASSERT_EQ(nxoWriteProfileTagBytes(profile, c.tag, 8, 4, &entries), nxoNoErr);
        EXPECT_EQ(read(), nxoErrUnexpectedTagType);
        EXPECT_EQ(count, 99u);
        nxoFreeProfile(profile);
    }
}

} // namespace
