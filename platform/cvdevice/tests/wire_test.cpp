// The broker's frame format: round trips, and every way a frame can be cut
// short or lie about its contents.
#include <gtest/gtest.h>

#include "Wire.h"

namespace {

using namespace cvd;

// Every field differs from its default: a serial using all 32 bits, a negative code, and a payload
// holding 0 and 0xff bytes.
wire::Frame sampleFrame()
{
    wire::Frame frame;
    frame.type = wire::Type::Send;
    frame.serial = 0xdeadbeef;
    frame.code = -1020;
    frame.text = "sim:usb-1-4";
    frame.envelope.kind = Envelope::Status;
    frame.envelope.path = "sim:usb-1-4";
    frame.envelope.deviceName = "vud3";
    frame.envelope.payload = {0, 1, 2, 0xff};
    return frame;
}

TEST(Wire, FramesRoundTripBackToBack)
{
    // Two frames are written back to back into one buffer.
    std::vector<uint8_t> bytes;
    wire::encodeFrame(sampleFrame(), bytes);
    wire::Frame empty;
    empty.type = wire::Type::Reply;
    wire::encodeFrame(empty, bytes);

    wire::Frame first, second;
    size_t used = 0, usedSecond = 0;
    ASSERT_EQ(wire::decodeFrame(bytes.data(), bytes.size(), first, used), wire::Parse::Complete);
    // decodeFrame reports the bytes used, so the second decode starts right after the first frame.
    ASSERT_EQ(wire::decodeFrame(bytes.data() + used, bytes.size() - used, second, usedSecond), wire::Parse::Complete);
    // Together the two frames use every byte, so nothing is shared or left over.
    EXPECT_EQ(used + usedSecond, bytes.size());
    EXPECT_EQ(first.type, wire::Type::Send);
    EXPECT_EQ(first.serial, 0xdeadbeefu);
    EXPECT_EQ(first.code, -1020);
    EXPECT_EQ(first.text, "sim:usb-1-4");
    EXPECT_EQ(first.envelope.kind, Envelope::Status);
    EXPECT_EQ(first.envelope.deviceName, "vud3");
    EXPECT_EQ(first.envelope.payload, (std::vector<uint8_t>{0, 1, 2, 0xff}));
    EXPECT_EQ(second.type, wire::Type::Reply);
    EXPECT_TRUE(second.text.empty());
}

TEST(Wire, EveryPrefixOfAFrameIsIncomplete)
{
    std::vector<uint8_t> bytes;
    wire::encodeFrame(sampleFrame(), bytes);
    // Every shorter length, including zero, must be Incomplete, never Malformed.
    for (size_t size = 0; size < bytes.size(); ++size) {
        wire::Frame frame;
        size_t used = 0;
        EXPECT_EQ(wire::decodeFrame(bytes.data(), size, frame, used), wire::Parse::Incomplete) << size;
    }
}

TEST(Wire, FramesThatLieAreMalformed)
{
    std::vector<uint8_t> good;
    wire::encodeFrame(sampleFrame(), good);
    const size_t textLength = 4 + 1 + 4 + 4; // the text's length field, after length, type, serial, code
    // Each case changes one byte: type sits at offset 4, and with the 11-byte text "sim:usb-1-4"
    // the envelope kind sits at 13 + 4 + 11 = 28.
    const struct {
        const char* what;
        size_t at;
        uint8_t value;
    } lies[] = {
        {"type 0", 4, 0},
        {"type past the last", 4, 12},
        {"envelope kind 0", textLength + 4 + 11, 0},
        {"envelope kind past the last", textLength + 4 + 11, 5},
        {"a text longer than the body", textLength, 200},
        {"a text length near 4 GiB", textLength + 3, 0xff},
    };
    for (const auto& lie : lies) {
        // Each case starts from a fresh copy, so only one lie is tested at a time.
        std::vector<uint8_t> bytes = good;
        bytes[lie.at] = lie.value;
        wire::Frame frame;
        size_t used = 0;
        EXPECT_EQ(wire::decodeFrame(bytes.data(), bytes.size(), frame, used), wire::Parse::Malformed) << lie.what;
    }
    // A body that goes on past its last field.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // The extra byte is matched by raising the length's low byte by one, so the frame is complete
    // but its body has a surplus byte.
    longer[0] = static_cast<uint8_t>(longer[0] + 1);
    wire::Frame frame;
    size_t used = 0;
    EXPECT_EQ(wire::decodeFrame(longer.data(), longer.size(), frame, used), wire::Parse::Malformed);
    // A length beyond the limit is refused before its body arrives.
    const uint8_t huge[] = {0xff, 0xff, 0xff, 0x7f};
    // Read as a little-endian length, these bytes give 0x7fffffff, which is rejected from the
    // length alone, even though the body is missing.
    EXPECT_EQ(wire::decodeFrame(huge, sizeof huge, frame, used), wire::Parse::Malformed);
}

} // namespace
