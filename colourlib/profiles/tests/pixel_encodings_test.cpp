// Pixel encodings: the codecs' ranges and the buffer converters.
#include "profiles/NxoPixelEncodings.h"
#include "profiles/NxoProfile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four-character signatures that select the codec or converter in each call below.
const std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
const std::uint32_t labS = nxoSig('L', 'a', 'b', 'S');
const std::uint32_t rgb = nxoSig('R', 'G', 'B', ' ');
const std::uint32_t cmyk = nxoSig('C', 'M', 'Y', 'K');
const std::uint32_t gray = nxoSig('G', 'R', 'A', 'Y');

// Lab white at L 100 with a and b at 0 encodes L to 65535 and a and b to 128 × 257 = 32896.
TEST(PixelEncodings, Codecs)
{
    std::uint16_t words[4] = {};
    const double white[3] = {100, 0, 0};
    nxoEncodeEngineColor16(lab, white, words);
    EXPECT_EQ(words[0], 65535);
    EXPECT_EQ(words[1], 32896);
    EXPECT_EQ(words[2], 32896);

    // Half of 65535 is 32767.5 and the word expected is 32767; the RGB case expects 255 to reach
    // 65535 and −3 to clamp to 0.
    const double half[4] = {50, 50, 50, 50};
    nxoEncodeColor16(cmyk, half, words);
    EXPECT_EQ(words[0], 32767);
    const double full[3] = {255.0, -3.0, 127.5};
    nxoEncodeColor16(rgb, full, words);
    EXPECT_EQ(words[0], 65535);
    EXPECT_EQ(words[1], 0);

    // The Lab V2 L word 65280 decodes to exactly 100.
    const std::uint16_t v2[3] = {65280, 32768, 32768};
    double values[3] = {};
    nxoDecodeColor16LabV2(lab, v2, values);
    EXPECT_NEAR(values[0], 100.0, 1e-12);

    // Inverted 8-bit gray: 100 gives byte 0 and 0 gives byte 255.
    std::uint8_t bytes[4] = {};
    const double ink[1] = {100};
    nxoEncodeColor8Inverted(gray, ink, bytes);
    EXPECT_EQ(bytes[0], 0);
    const double none[1] = {0};
    nxoEncodeColor8Inverted(gray, none, bytes);
    EXPECT_EQ(bytes[0], 255);

    // A signature no codec handles leaves the output as it was.
    bytes[0] = 7;
    nxoEncodeColor8Inverted(nxoSig('H', 'S', 'V', ' '), ink, bytes);
    EXPECT_EQ(bytes[0], 7);
}

TEST(PixelEncodings, BufferConverters)
{
    // The L byte stays; a and b move by 128 modulo 256, so 0 becomes 128 and 255 becomes 127.
    std::uint8_t labBytes[3] = {50, 0, 255};
    nxoConvertPixels8(lab, 1, labBytes, labBytes);
    EXPECT_EQ(labBytes[0], 50);
    EXPECT_EQ(labBytes[1], 128);
    EXPECT_EQ(labBytes[2], 127);

    const std::uint8_t six[7] = {1, 2, 3, 4, 5, 6, 7};
    std::uint8_t out[7] = {};
    // With one extra channel, the expectation keeps channels one to four and the extra byte, and
    // gives 255 − v for channels five and six (5 to 250, 6 to 249).
    nxoConvertPixels8Extra(nxoSig('6', 'C', 'L', 'R'), 1, six, out, 1);
    const std::uint8_t expected[7] = {1, 2, 3, 4, 250, 249, 7};
    EXPECT_TRUE(std::equal(out, out + 7, expected));

    std::uint16_t l[3] = {65535, 0x8000, 0x8000};
    // L 65535 down gives 65535 × 256 / 257 = 65280; going up restores 65535 and a's 0x8000.
    nxoConvertPixels16Down(labS, 1, l, l, 0);
    EXPECT_EQ(l[0], 65280);
    EXPECT_EQ(l[1], 0);
    nxoConvertPixels16Up(labS, 1, l, l, 0);
    EXPECT_EQ(l[0], 65535);
    EXPECT_EQ(l[1], 0x8000);

    std::uint16_t records[4] = {};
    const std::uint8_t k[1] = {255};
    // A gray byte of 255 becomes record 0, and converting back gives 255 again.
    nxoPixels8ToRecords(1, 1, k, records, gray);
    EXPECT_EQ(records[0], 0);
    std::uint8_t back[1] = {};
    nxoRecordsToPixels8(1, 1, records, back, gray);
    EXPECT_EQ(back[0], 255);
}

TEST(PixelEncodings, RestrideInPlace)
{
    std::vector<std::uint8_t> buffer = {1, 2, 3, 0xA, 4, 5, 6, 0xB, 7, 8, 9, 0xC};
    // Packs three pixels of three channels plus one extra byte down to stride 3, in place.
    ASSERT_EQ(nxoRestridePixels(buffer.data(), 3, 3, 1, 0), nxoNoErr);
    const std::vector<std::uint8_t> packed = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(std::equal(packed.begin(), packed.end(), buffer.begin()));
    EXPECT_EQ(buffer[9], 8); // the tail is left as it was
    // Widens back to one extra byte per pixel, so pixel two starts at 4 and pixel three at 8
    // again.
    ASSERT_EQ(nxoRestridePixels(buffer.data(), 3, 3, 0, 1), nxoNoErr);
    EXPECT_EQ(buffer[4], 4);
    EXPECT_EQ(buffer[8], 7);
    EXPECT_EQ(nxoRestridePixels(nullptr, 3, 3, 0, 1), nxoErrBadArgument);
}

} // namespace
