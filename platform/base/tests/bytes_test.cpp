/*
 * Tests ByteReader, which reads unsigned integers of a chosen width and byte order, and
 * length-prefixed strings, from a fixed buffer. A read that does not fit leaves both the output
 * and the position unchanged. appendLittleEndian grows a vector, and storeLittleEndian writes in
 * place.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Bytes, ReadsEachWidthInItsOrder)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    hbase::ByteReader le(bytes, sizeof bytes);
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    ASSERT_TRUE(le.u16le(u16) && le.u32le(u32));
    // 01 02 read little-endian give 0x0201. The next four bytes, 03 to 06, give 0x06050403.
    EXPECT_EQ(u16, 0x0201u);
    EXPECT_EQ(u32, 0x06050403u);
    // A fresh reader starts again at byte 0.
    hbase::ByteReader be(bytes, sizeof bytes);
    ASSERT_TRUE(be.u16be(u16) && be.u32be(u32));
    EXPECT_EQ(u16, 0x0102u);
    EXPECT_EQ(u32, 0x03040506u);
    uint64_t u64 = 0;
    hbase::ByteReader whole(bytes, sizeof bytes);
    ASSERT_TRUE(whole.u64le(u64));
    EXPECT_EQ(u64, 0x0807060504030201ull);
    // The eight-byte read used the whole buffer.
    EXPECT_TRUE(whole.atEnd());
}

TEST(Bytes, AShortReadChangesNothing)
{
    const uint8_t bytes[] = {0xAA, 0xBB, 0xCC, 0x05, 0x00, 0x00, 0x00, 'a', 'b'};
    // The reader sees only the first 3 of the 9 bytes.
    hbase::ByteReader reader(bytes, 3);
    uint32_t value = 7;
    EXPECT_FALSE(reader.u32le(value));
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(reader.remaining(), 3u);
    // The prefix 05 00 00 00 is read as little-endian 5, but only 'a' and 'b' follow.
    hbase::ByteReader text(bytes + 3, sizeof bytes - 3); // claims 5 bytes, holds 2
    std::string out = "kept";
    EXPECT_FALSE(text.lengthPrefixed(out));
    EXPECT_EQ(out, "kept");
    // 6 is all that this reader holds, so even the prefix read was undone.
    EXPECT_EQ(text.remaining(), 6u);
}

TEST(Bytes, WritesLittleEndianThatReadsBack)
{
    std::vector<uint8_t> out;
    hbase::appendLittleEndian<uint32_t>(out, 0xDEADBEEF);
    hbase::appendLittleEndian<uint64_t>(out, 0x0102030405060708ull);
    // Overwrites the first four bytes in place. The lowest byte, 0x44, goes first.
    hbase::storeLittleEndian<uint32_t>(out.data(), 0x11223344);
    EXPECT_EQ(out[0], 0x44);
    hbase::ByteReader reader(out.data(), out.size());
    uint32_t a = 0;
    uint64_t b = 0;
    ASSERT_TRUE(reader.u32le(a) && reader.u64le(b));
    EXPECT_EQ(a, 0x11223344u);
    EXPECT_EQ(b, 0x0102030405060708ull);
}

} // namespace
