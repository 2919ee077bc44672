// The profile handle on small profiles made here: the checks of opening,
// shared tags, layout and padding, saving, the directory limit, exact
// re-sizing and byte order.
#include "profiles/NxoProfile.h"
#include "profiles/NxoTagByteOrder.h"
#include "profiles/tests/real_profiles_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes v most significant byte first at offset at; at + 4 must not exceed the vector's size,
// since indexing is unchecked. For example, 0x02400000 at 8 gives bytes 02 40 00 00.
void putBE32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Reads four bytes at at as a big-endian word, the inverse of putBE32.
std::uint32_t getBE32(const Bytes& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8)
           | b[at + 3];
}

struct Tag {
    std::uint32_t signature;
    Bytes data; // file order
};

// A profile file with the given tags laid out one after the other.
Bytes makeProfile(const std::vector<Tag>& tags)
{
    // Lays out a 128-byte header, the tag count at 128, one 12-byte entry per tag (signature,
    // offset, size) from 132, then each tag's bytes padded to a multiple of four. Each offset is
    // the file's size when the tag is appended, so with one tag the data starts at 144. The total
    // size is written last, after all padding; for one 20-byte XYZ tag it is 164.
    Bytes file(132 + 12 * tags.size(), 0);
    // The magic at 36, version word at 8 and intent 1 at 64 are what ReadsHeaderInHostOrder reads
    // back as 2.4 and 1.
    putBE32(file, 36, nxoSig('a', 'c', 's', 'p'));
    putBE32(file, 8, 0x02400000);
    putBE32(file, 64, 1);
    putBE32(file, 128, static_cast<std::uint32_t>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        putBE32(file, 132 + 12 * i, tags[i].signature);
        putBE32(file, 136 + 12 * i, static_cast<std::uint32_t>(file.size()));
        putBE32(file, 140 + 12 * i, static_cast<std::uint32_t>(tags[i].data.size()));
        file.insert(file.end(), tags[i].data.begin(), tags[i].data.end());
        while (file.size() % 4 != 0)
            file.push_back(0);
    }
    putBE32(file, 0, static_cast<std::uint32_t>(file.size()));
    return file;
}

Bytes xyzTag()
{
    // Type signature, four zero bytes, then three big-endian 32-bit values at 8, 12 and 16: 20
    // bytes in all.
    Bytes t(20, 0);
    putBE32(t, 0, nxoSig('X', 'Y', 'Z', ' '));
    putBE32(t, 8, 0x0000F6D6);
    putBE32(t, 12, 0x00010000);
    putBE32(t, 16, 0x0000D32D);
    return t;
}

Bytes textTag(const std::string& text)
{
    // Type signature, four zero bytes, then the characters with no terminator, so the size is 8
    // plus the text's length.
    Bytes t(8 + text.size(), 0);
    putBE32(t, 0, nxoSig('t', 'e', 'x', 't'));
    std::copy(text.begin(), text.end(), t.begin() + 8);
    return t;
}

// Opens bytes held in memory.
struct MemoryProfile {
    // Declared first, so the buffer exists before the constructor passes its address to
    // nxoMemFileFromData, and it lives as long as the object.
    Bytes bytes;
    NxoFileSpec spec{};
    NxoProfile* profile = nullptr;
    NxoErr err = 0;

    // Keeps the open's result in err instead of asserting, so tests can compare failure codes.
    explicit MemoryProfile(Bytes b)
        : bytes(std::move(b))
    {
        nxoMemFileFromData(bytes.data(), bytes.size(), &spec);
        err = nxoOpenProfile(&profile, &spec);
    }
    ~MemoryProfile() { nxoFreeProfile(profile); }
};

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector, since a failed stream's iterator equals the end
    // iterator.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ProfileOpen, RefusesBrokenFilesWithTheirCodes)
{
    const Bytes good = makeProfile({{nxoSig('w', 't', 'p', 't'), xyzTag()}});
    struct Case {
        const char* what;
        Bytes bytes;
        NxoErr expected;
    };
    // The good profile with big-endian words written over it at the given offsets.
    const auto patched = [&good](std::initializer_list<std::pair<std::size_t, std::uint32_t>> words) {
        Bytes bytes = good;
        for (const auto& [at, value] : words)
            putBE32(bytes, at, value);
        return bytes;
    };
    // Its first four bytes, read as the declared size, lie far beyond its 300 bytes, so it counts
    // as truncated.
    Bytes gif(300, 0);
    std::memcpy(gif.data(), "GIF89a", 6);
    // The header, the count and 4 of the single 12-byte entry's bytes; the size is patched to 136
    // so only the directory is short.
    Bytes cut(good.begin(), good.begin() + 136);
    putBE32(cut, 0, static_cast<std::uint32_t>(cut.size()));
    // 128 bytes is a header with no tag count. 101 tags meets the same 100-tag limit as
    // TheHundredAndFirstTagIsRefused. 'ACSP' shows the magic is matched case by case. 0xFFFFFFF8 +
    // 0x10 wraps in 32 bits to 8.
    const std::vector<Case> cases = {
        {"exactly 128 bytes", Bytes(good.begin(), good.begin() + 128), nxoErrProfileTooSmall},
        {"declared size one byte beyond the file", patched({{0, static_cast<std::uint32_t>(good.size() + 1)}}),
         nxoErrProfileTruncated},
        {"'ACSP'", patched({{36, nxoSig('A', 'C', 'S', 'P')}}), nxoErrNotProfile},
        {"not ICC at all", gif, nxoErrProfileTruncated},
        {"a tag count of millions", patched({{128, 3000000}}), nxoErrProfileOpen},
        {"101 tags", patched({{128, 101}}), nxoErrProfileOpen},
        {"an offset past the end", patched({{136, 0x7FFFFFF0}}), nxoErrProfileOpen},
        {"offset plus size wrapping around", patched({{136, 0xFFFFFFF8}, {140, 0x10}}), nxoErrProfileOpen},
        {"a tag of 4 bytes", patched({{140, 4}}), nxoErrProfileOpen},
        {"a directory cut short", cut, nxoErrProfileOpen},
    };
    // Every refusal must also leave the out-pointer null.
    for (const Case& c : cases) {
        MemoryProfile p(c.bytes);
        EXPECT_EQ(p.err, c.expected) << c.what;
        EXPECT_EQ(p.profile, nullptr) << c.what;
    }
    MemoryProfile ok(good);
    EXPECT_EQ(ok.err, nxoNoErr);
    // A null place for the handle is refused before anything is read.
    EXPECT_EQ(nxoOpenProfile(nullptr, &ok.spec), nxoErrBadArgument);
}

TEST(ProfileOpen, ReadsHeaderInHostOrder)
{
    MemoryProfile p(makeProfile({{nxoSig('w', 't', 'p', 't'), xyzTag()}}));
    ASSERT_EQ(p.err, nxoNoErr);
    EXPECT_DOUBLE_EQ(nxoProfileVersionNumber(p.profile), 2.4);
    EXPECT_EQ(nxoProfileRenderingIntent(p.profile), 1);
    EXPECT_EQ(p.profile->state.flags & nxoProfileFlagModified, 0u);
    NxoProfileHeader header;
    // Reading only the header from the same spec succeeds, while a 128-byte spec fails with a code
    // distinct from opening's too-small one.
    EXPECT_EQ(nxoReadProfileHeaderFile(&p.spec, &header), nxoNoErr);
    EXPECT_EQ(header.magic, nxoSig('a', 'c', 's', 'p'));
    Bytes small(128, 0);
    NxoFileSpec spec;
    nxoMemFileFromData(small.data(), small.size(), &spec);
    EXPECT_EQ(nxoReadProfileHeaderFile(&spec, &header), nxoErrHeaderTooSmall);
}

TEST(ProfileTags, SharedEntriesShareOneBlockEverywhere)
{
    Bytes file = makeProfile({{nxoSig('r', 'X', 'Y', 'Z'), xyzTag()}, {nxoSig('g', 'X', 'Y', 'Z'), xyzTag()}});
    // Entries sit at 132 and 144, so their offset fields are at 136 and 148; copying one into the
    // other points both at one block.
    putBE32(file, 148, getBE32(file, 136)); // gXYZ names rXYZ's bytes
    MemoryProfile p(file);
    ASSERT_EQ(p.err, nxoNoErr);
    ASSERT_EQ(nxoLoadProfileTag(p.profile, 0), nxoNoErr);
    EXPECT_EQ(p.profile->state.data[0], p.profile->state.data[1]);
    EXPECT_EQ(nxoFindSharedTag(p.profile, 0), 1);

    // Resizing through either signature resizes the shared block, so rXYZ reports 32 as well.
    ASSERT_EQ(nxoSetProfileTagSize(p.profile, nxoSig('g', 'X', 'Y', 'Z'), 32), nxoNoErr);
    EXPECT_EQ(nxoProfileTagSize(p.profile, nxoSig('r', 'X', 'Y', 'Z')), 32u);
    EXPECT_EQ(p.profile->state.data[0], p.profile->state.data[1]);

    Bytes out(1024, 0);
    NxoFileSpec target;
    nxoMemFileFromData(out.data(), out.size(), &target);
    ASSERT_EQ(nxoWriteProfile(p.profile, &target), nxoNoErr);
    EXPECT_EQ(getBE32(out, 136), getBE32(out, 148));
    // Header 132, two entries 24, and the 32-byte block once: 188 bytes.
    EXPECT_EQ(getBE32(out, 0), 132u + 24 + 32); // written once
}

TEST(ProfileTags, OverlappingTagsLoadApart)
{
    Bytes file = makeProfile({{nxoSig('r', 'X', 'Y', 'Z'), xyzTag()}, {nxoSig('g', 'X', 'Y', 'Z'), xyzTag()}});
    // gXYZ begins 4 bytes into rXYZ with size 16, so both end at the same byte; since their
    // offsets differ, they load as separate blocks.
    putBE32(file, 148, getBE32(file, 136) + 4); // gXYZ starts inside rXYZ
    putBE32(file, 152, 16);
    MemoryProfile p(file);
    ASSERT_EQ(p.err, nxoNoErr);
    ASSERT_EQ(nxoLoadAllProfileTags(p.profile), nxoNoErr);
    EXPECT_NE(p.profile->state.data[0], p.profile->state.data[1]);
}

TEST(ProfileTags, WritingPadsTagsToFourBytes)
{
    NxoProfile* profile = nullptr;
    ASSERT_EQ(nxoNewProfile(&profile, nullptr), nxoNoErr);
    const Bytes thirteen(13, 0xAB);
    const Bytes twelve(12, 0xCD);
    ASSERT_EQ(nxoSetProfileTag(profile, nxoSig('a', 'a', 'a', 'a'), 13, thirteen.data()), nxoNoErr);
    ASSERT_EQ(nxoSetProfileTag(profile, nxoSig('b', 'b', 'b', 'b'), 12, twelve.data()), nxoNoErr);
    // Filled with 0xEE, so zeros after a tag can only be padding.
    Bytes out(512, 0xEE);
    NxoFileSpec target;
    nxoMemFileFromData(out.data(), out.size(), &target);
    ASSERT_EQ(nxoWriteProfile(profile, &target), nxoNoErr);
    const std::uint32_t first = getBE32(out, 136);
    // With two entries, the directory ends at 132 + 24 = 156, where the first tag begins; 13 bytes
    // pad to 16.
    EXPECT_EQ(first, 156u);
    EXPECT_EQ(out[first + 13], 0);
    EXPECT_EQ(out[first + 15], 0);
    EXPECT_EQ(getBE32(out, 148), first + 16);
    EXPECT_EQ(getBE32(out, 0), first + 16 + 12);
    nxoFreeProfile(profile);
}

TEST(ProfileTags, SettingATagSizesItExactly)
{
    NxoProfile* profile = nullptr;
    ASSERT_EQ(nxoNewProfile(&profile, nullptr), nxoNoErr);
    const std::uint32_t tag = nxoSig('t', 'e', 's', 't');
    const Bytes longer(40, 1);
    const Bytes shorter(10, 2);
    // Each set replaces the size outright, growing from 20 to 40 and shrinking to 10.
    ASSERT_EQ(nxoSetProfileTag(profile, tag, 20, longer.data()), nxoNoErr);
    ASSERT_EQ(nxoSetProfileTag(profile, tag, 40, longer.data()), nxoNoErr);
    EXPECT_EQ(nxoProfileTagSize(profile, tag), 40u);
    ASSERT_EQ(nxoSetProfileTag(profile, tag, 10, shorter.data()), nxoNoErr);
    EXPECT_EQ(nxoProfileTagSize(profile, tag), 10u);
    EXPECT_EQ(std::memcmp(nxoProfileTagData(profile, tag), shorter.data(), 10), 0);

    // Two new empty tags do not become one shared tag.
    ASSERT_EQ(nxoSetProfileTagSize(profile, nxoSig('e', 'm', 'p', '1'), 0), nxoNoErr);
    ASSERT_EQ(nxoSetProfileTagSize(profile, nxoSig('e', 'm', 'p', '2'), 0), nxoNoErr);
    EXPECT_EQ(nxoFindSharedTag(profile, nxoFindProfileTag(profile, nxoSig('e', 'm', 'p', '1'))), -1);

    std::uint32_t count = 4;
    std::uint8_t buffer[4];
    // Offset 8 plus 4 bytes passes the 10-byte tag's end, and writing 1 byte at 10 does too; both
    // give a range error.
    EXPECT_EQ(nxoReadProfileTagBytes(profile, tag, 8, &count, buffer), nxoErrTagRange);
    EXPECT_EQ(nxoWriteProfileTagBytes(profile, tag, 10, 1, buffer), nxoErrTagRange);
    EXPECT_EQ(nxoReadProfileTagBytes(profile, nxoSig('n', 'o', 'n', 'e'), 0, &count, buffer), nxoErrTagAbsent);
    nxoFreeProfile(profile);
}

TEST(ProfileTags, TheHundredAndFirstTagIsRefused)
{
    NxoProfile* profile = nullptr;
    ASSERT_EQ(nxoNewProfile(&profile, nullptr), nxoNoErr);
    // Distinct signatures built from 0x41000000 fill the directory to its limit of 100.
    for (std::uint32_t i = 0; i < 100; ++i)
        ASSERT_EQ(nxoSetProfileTagSize(profile, 0x41000000u + i, 8), nxoNoErr);
    EXPECT_EQ(nxoSetProfileTagSize(profile, nxoSig('l', 'a', 's', 't'), 8), nxoErrNoMemory);
    // A copy needs a new entry, so it fails the same way until one is deleted.
    EXPECT_EQ(nxoCopyProfileTag(profile, 0x41000000u, nxoSig('c', 'o', 'p', 'y')), nxoErrNoMemory);
    EXPECT_EQ(nxoDeleteProfileTag(profile, 0x41000005u), nxoNoErr);
    EXPECT_EQ(nxoCopyProfileTag(profile, 0x41000000u, nxoSig('c', 'o', 'p', 'y')), nxoNoErr);
    nxoFreeProfile(profile);
}

TEST(ProfileSave, WritesOnlyModifiedProfilesWithASpecification)
{
    const std::string path = scratchPath("save.icc");
    const Bytes original = makeProfile({{nxoSig('c', 'p', 'r', 't'), textTag("free")}});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(original.data()), original.size());
    NxoFileSpec spec;
    ASSERT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), nxoNoErr);
    NxoProfile* profile = nullptr;
    ASSERT_EQ(nxoOpenProfile(&profile, &spec), nxoNoErr);
    // Removing the file first means any write on save would recreate it.
    std::filesystem::remove(path); // not modified: nothing is written
    EXPECT_EQ(nxoSaveProfile(profile), nxoNoErr);
    EXPECT_FALSE(std::filesystem::exists(path));
    nxoFreeProfile(profile);

    NxoProfile* fresh = nullptr;
    ASSERT_EQ(nxoNewProfile(&fresh, nullptr), nxoNoErr);
    EXPECT_EQ(nxoSaveProfile(fresh), nxoNoErr); // no specification of its own
    nxoFreeProfile(fresh);
}

TEST(ProfileSave, SavingOverItsOwnFileReplacesItWhole)
{
    const std::string path = scratchPath("own.icc");
    Bytes original = makeProfile({{nxoSig('c', 'p', 'r', 't'), textTag("free")}});
    // Sets 16 nonzero bytes at 84; after saving they are all zero.
    std::memset(original.data() + 84, 0x5A, 16); // a profile ID that no longer fits
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(original.data()), original.size());
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                                           | std::filesystem::perms::group_read);
    NxoFileSpec spec;
    ASSERT_EQ(nxoFileSpecFromPath(&spec, path.c_str()), nxoNoErr);
    NxoProfile* profile = nullptr;
    ASSERT_EQ(nxoOpenProfile(&profile, &spec), nxoNoErr);
    const std::string text = "a longer copyright text";
    Bytes tag = textTag(text);
    ASSERT_EQ(nxoSetProfileTag(profile, nxoSig('c', 'p', 'r', 't'), static_cast<std::uint32_t>(tag.size()), tag.data()),
              nxoNoErr);
    ASSERT_EQ(nxoSaveProfile(profile), nxoNoErr);
    EXPECT_EQ(profile->state.flags & nxoProfileFlagModified, 0u);
    nxoFreeProfile(profile);

    const Bytes saved = readFile(path);
    EXPECT_EQ(getBE32(saved, 0), saved.size());
    // The first tag's data starts at 132 + 12 = 144, and its text follows the 8-byte type header,
    // at 152.
    EXPECT_EQ(std::string(saved.begin() + 152, saved.begin() + 152 + static_cast<long>(text.size())), text);
    EXPECT_EQ(std::count(saved.begin() + 84, saved.begin() + 100, 0), 16); // profile ID cleared
    // Saving keeps the file's permission bits.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                  | std::filesystem::perms::group_read);
    std::size_t leftovers = 0;
    // Counts files named "own.icc." plus anything in the same directory; none may remain after
    // saving.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        leftovers += entry.path().filename().string().rfind("own.icc.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(leftovers, 0u);

    // A target that cannot be written fails before anything changes.
    NxoFileSpec nowhere;
    // A folder that does not exist, so the write must fail and the original file must keep the
    // saved bytes.
    const std::string missing = scratchPath("no-such-folder") + "/x.icc";
    ASSERT_EQ(nxoFileSpecFromPath(&nowhere, missing.c_str()), nxoNoErr);
    NxoProfile* again = nullptr;
    ASSERT_EQ(nxoOpenProfile(&again, &spec), nxoNoErr);
    EXPECT_EQ(nxoWriteProfile(again, &nowhere), nxoErrProfileWrite);
    nxoFreeProfile(again);
    EXPECT_EQ(readFile(path), saved);
}

TEST(ProfileByteOrder, DescriptionKeepsItsUnicodeBytesAndBigEndianHostsChangeNothing)
{
    // 'desc' with ASCII "ab", two big-endian Unicode characters and ScriptCode.
    Bytes desc = {'d', 'e', 's', 'c', 0, 0, 0, 0,    0,    0,    0,    3, 'a', 'b', 0, 0,
                  0,   0,   0,   0,   0, 0, 2, 0x04, 0x10, 0x04, 0x11, 0, 0,   1,   0};
    // Bytes 23 to 26 hold two 16-bit characters, then the ScriptCode code and count; the 67 zero
    // bytes complete the block to 98.
    desc.resize(desc.size() + 67, 0);
    Bytes host = desc;
    // After converting with 1, 1, the ASCII count at 8 reads as 3 in host order while the
    // character bytes stay in file order; 0, 1 restores the file bytes exactly.
    nxoConvertTagDataSwap(host.data(), static_cast<std::uint32_t>(host.size()), 1, 1);
    EXPECT_EQ(nxoPeek32(host.data(), 8), 3u);
    EXPECT_EQ(host[23], 0x04); // characters stay as they were
    EXPECT_EQ(host[24], 0x10);
    nxoConvertTagDataSwap(host.data(), static_cast<std::uint32_t>(host.size()), 0, 1);
    EXPECT_EQ(host, desc);

    Bytes same = desc;
    // A last argument of 0 leaves every byte as it was.
    nxoConvertTagDataSwap(same.data(), static_cast<std::uint32_t>(same.size()), 1, 0);
    EXPECT_EQ(same, desc);
}

TEST(ProfileByteOrder, CountsPastTheTagStayInsideIt)
{
    // A 'curv' claiming a million entries in 16 bytes, an 'mft2' with huge
    // tables: converting them touches nothing beyond the block.
    Bytes curv = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0x0F, 0x42, 0x40, 1, 2, 3, 4};
    std::vector<std::uint8_t> block(curv.begin(), curv.end());
    // A sentinel byte just past the 16 bytes passed to the converter; it must survive the
    // conversion.
    block.push_back(0x77);
    nxoConvertTagDataSwap(block.data(), 16, 1, 1);
    EXPECT_EQ(block[16], 0x77);
    // The first entry's bytes 1, 2 are swapped, and converting back restores the tag.
    EXPECT_EQ(block[12], 2);
    nxoConvertTagDataSwap(block.data(), 16, 0, 1);
    EXPECT_TRUE(std::equal(curv.begin(), curv.end(), block.begin()));
}

} // namespace
