// The broker's wire format and the socket helpers shared by the broker, its
// hosts and the client transport.
//
// A frame is a 32-bit length (little-endian, at most kMaxFrameBody) followed
// by that many bytes: type, serial, code, text, then an envelope (kind, path,
// device name, payload). Every frame carries every field, so one decoder
// checks them all; unused fields are empty.
//
// A connection starts with Hello, which names the protocol version the peer
// speaks; the broker answers with its own version in the reply's text and
// refuses a peer of another version (kCVErrorVersion), so that a broker left
// running by another build is told apart from a broken one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Transport.h"

namespace cvd {
namespace wire {

enum class Type : uint8_t {
    Hello = 1,             // code: Role; text: the host's hardware path; payload: kProtocolVersion (decimal)
    RegisterServer = 2,    // text: source name
    UnregisterServer = 3,  // text: source name
    Send = 4,              // envelope
    Deliver = 5,           // broker -> peer: envelope
    Exit = 6,              // host -> broker: code is the full exit code
    Attach = 7,            // payload: coder bytes of a hardware description
    Detach = 8,            // text: hardware path
    HardwareRemoved = 9,   // broker -> host: text: hardware path
    Reply = 10,            // serial of the request; code: CVResult; to a Hello: text: the broker's
                           // kProtocolVersion, payload: for a host, its description
    HardwareAttached = 11, // broker -> host: payload: the description of its instrument, attached again
};
constexpr Type kLastType = Type::HardwareAttached;

// Raised with every change of the frames or of their meaning. Builds before
// the version existed send none.
constexpr int kProtocolVersion = 2;
std::string protocolVersionText();

enum Role : int32_t {
    ClientRole = 0,
    HostRole = 1
};

constexpr uint32_t kMaxFrameBody = 64u << 20;

struct Frame {
    Type type = Type::Reply;
    uint32_t serial = 0;
    int32_t code = 0;
    std::string text;
    Envelope envelope;
};

// Appends the frame, length first.
void encodeFrame(const Frame& frame, std::vector<uint8_t>& out);

enum class Parse {
    Complete,
    Incomplete,
    Malformed
};
// Reads the first frame of bytes; consumed is its full length when Complete.
Parse decodeFrame(const uint8_t* bytes, size_t size, Frame& frame, size_t& consumed);

// Reads the next frame from a blocking socket, keeping bytes past it in
// pending; false at the end of the stream, on an error or on a malformed frame.
bool readFrame(int fd, std::vector<uint8_t>& pending, Frame& frame);

// Bounds how long a read from the socket waits (0: for ever).
void setReceiveTimeout(int fd, int seconds);

// Greets the broker on a new socket; the broker's first frame answers. reply
// holds that answer; false when there is none within a few seconds, when it
// refuses or when the broker speaks another protocol version (logged with
// both versions). Reads from the socket stay bounded by that time.
bool greet(int fd, Role role, const std::string& hostPath, std::vector<uint8_t>& pending, Frame& reply);

// "$XDG_RUNTIME_DIR/cvdeviced.socket" and ".lock"; "" when the variable is
// unset or the path would not fit a socket address.
std::string socketPath();
std::string lockPath();

// A connected, close-on-exec stream socket; -1 (errno set) on failure.
int connectTo(const std::string& path);
// Writes everything, waiting on a full socket; false when the peer is gone.
bool writeAll(int fd, const uint8_t* bytes, size_t size);
// The peer's process and user id.
bool peerCredentials(int fd, pid_t& pid, uid_t& uid);

} // namespace wire
} // namespace cvd
