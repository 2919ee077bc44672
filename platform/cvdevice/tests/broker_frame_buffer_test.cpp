// A large frame reaches the broker in many reads (it reads at most 64 KiB at a
// time): the connection's buffer gets the room the frame's length asks for
// once, and is neither shrunk nor reserved again while the rest arrives. The
// broker's debug log names every such reservation.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BrokerTestSupport.h"
#include "RawPeer.h"
#include "Wire.h"

using namespace cvtest;
namespace wire = cvd::wire;

namespace {

// The broker this test starts logs at the debug level, into a folder the test reads.
const bool debugLog =
    setenv("CVDEVICE_LOG_LEVEL", "1", 1) == 0 && setenv("CVDEVICE_LOG_DIR", runtimeFile("logs").c_str(), 1) == 0;
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new BrokerEnvironment);

std::string brokerLog()
{
    std::ifstream log(runtimeFile("logs/cvdeviced.log"));
    return std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(BrokerFrameBuffer, EachLargeFrameIsGivenItsRoomOnce)
{
    ASSERT_TRUE(debugLog);
    EchoClient client; // starts the broker
    cvd::Envelope junk;
    junk.kind = cvd::Envelope::Command;
    junk.path = "sim:usb-frame-buffer";
    junk.payload.assign(16u << 20, 0x5a);
    const std::vector<uint8_t> frame = frameBytes(wire::Type::Send, std::string(), junk);
    const std::string reserved =
        std::to_string(frame.size()) + " bytes reserved for a frame from process " + std::to_string(getpid());

    RawPeer peer(true);
    ASSERT_TRUE(peer.ready());
    // Two frames, one after the other's answer: the first one's room is given
    // back once it is done, so the second is given its own.
    for (size_t sent = 1; sent <= 2; ++sent) {
        ASSERT_TRUE(peer.write(frame));
        int32_t code = 0;
        ASSERT_TRUE(peer.reply(code)) << "frame " << sent;
        EXPECT_EQ(code, kCVErrorCorruptData);
        // The reservations come before the answer, and each line is flushed.
        EXPECT_EQ(occurrences(brokerLog(), reserved), sent) << brokerLog().substr(0, 4000);
    }
}

} // namespace
