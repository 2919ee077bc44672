#include "RawPeer.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace wire = cvd::wire;

namespace cvtest {

std::vector<uint8_t> frameBytes(wire::Type type, const std::string& text, const cvd::Envelope& envelope)
{
    wire::Frame frame;
    frame.type = type;
    frame.serial = 1;
    frame.text = text;
    frame.envelope = envelope;
    std::vector<uint8_t> bytes;
    wire::encodeFrame(frame, bytes);
    return bytes;
}

size_t residentBytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    size_t kilobytes = 0;
    while (status >> key)
        if (key == "VmRSS:" && status >> kilobytes)
            return kilobytes << 10;
    return 0;
}

RawPeer::RawPeer(bool greet)
{
    fd_ = wire::connectTo(wire::socketPath());
    wire::Frame reply;
    ready_ = fd_ >= 0 && (!greet || wire::greet(fd_, wire::ClientRole, std::string(), pending_, reply));
    // The greeting leaves its own short bound on the socket; a reply to a
    // large frame may come late on a busy machine, so reading only stops a hang.
    if (ready_)
        wire::setReceiveTimeout(fd_, 60);
}

RawPeer::~RawPeer()
{
    hangUp();
}

void RawPeer::hangUp()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

bool RawPeer::write(const std::vector<uint8_t>& bytes)
{
    return wire::writeAll(fd_, bytes.data(), bytes.size());
}

bool RawPeer::writePart(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    return wire::writeAll(fd_, bytes.data() + from, to - from);
}

bool RawPeer::reply(int32_t& code)
{
    wire::Frame frame;
    while (wire::readFrame(fd_, pending_, frame))
        if (frame.type == wire::Type::Reply && frame.serial == 1) {
            code = frame.code;
            return true;
        }
    return false;
}

bool RawPeer::closedByBroker(long seconds)
{
    timeval wait{seconds, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    wire::Frame frame;
    while (wire::readFrame(fd_, pending_, frame)) {
    }
    return errno != EAGAIN && errno != EWOULDBLOCK;
}

} // namespace cvtest
