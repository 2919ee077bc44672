#include "Wire.h"

#include "base/bytes.h"
#include "base/xdg.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cvdevice/CVLog.h"

namespace cvd {
namespace wire {
namespace {

void putText(std::vector<uint8_t>& out, const void* bytes, size_t size)
{
    hbase::appendLittleEndian(out, static_cast<uint32_t>(size));
    auto* begin = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), begin, begin + size);
}

constexpr int kGreetingTimeoutSeconds = 5;

std::string runtimeFile(const char* name)
{
    const std::string folder = hbase::runtimeDir();
    if (folder.empty())
        return std::string();
    std::string path = folder + "/" + name;
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

} // namespace

void encodeFrame(const Frame& frame, std::vector<uint8_t>& out)
{
    const size_t start = out.size();
    hbase::appendLittleEndian<uint32_t>(out, 0); // the length, filled in below
    out.push_back(static_cast<uint8_t>(frame.type));
    hbase::appendLittleEndian(out, frame.serial);
    hbase::appendLittleEndian(out, static_cast<uint32_t>(frame.code));
    putText(out, frame.text.data(), frame.text.size());
    out.push_back(static_cast<uint8_t>(frame.envelope.kind));
    putText(out, frame.envelope.path.data(), frame.envelope.path.size());
    putText(out, frame.envelope.deviceName.data(), frame.envelope.deviceName.size());
    putText(out, frame.envelope.payload.data(), frame.envelope.payload.size());
    const uint32_t body = static_cast<uint32_t>(out.size() - start - 4);
    hbase::storeLittleEndian(out.data() + start, body);
}

Parse decodeFrame(const uint8_t* bytes, size_t size, Frame& frame, size_t& consumed)
{
    hbase::ByteReader header(bytes, size);
    uint32_t body;
    if (!header.u32le(body))
        return Parse::Incomplete;
    if (body > kMaxFrameBody)
        return Parse::Malformed;
    if (size - 4 < body)
        return Parse::Incomplete;
    hbase::ByteReader reader(bytes + 4, body);
    uint8_t type, kind;
    uint32_t code;
    if (!reader.u8(type) || !reader.u32le(frame.serial) || !reader.u32le(code) || !reader.lengthPrefixed(frame.text)
        || !reader.u8(kind) || !reader.lengthPrefixed(frame.envelope.path)
        || !reader.lengthPrefixed(frame.envelope.deviceName) || !reader.lengthPrefixed(frame.envelope.payload)
        || !reader.atEnd())
        return Parse::Malformed;
    if (type < static_cast<uint8_t>(Type::Hello) || type > static_cast<uint8_t>(kLastType) || kind < Envelope::Command
        || kind > Envelope::Gone)
        return Parse::Malformed;
    frame.type = static_cast<Type>(type);
    frame.code = static_cast<int32_t>(code);
    frame.envelope.kind = static_cast<Envelope::Kind>(kind);
    consumed = 4 + static_cast<size_t>(body);
    return Parse::Complete;
}

bool readFrame(int fd, std::vector<uint8_t>& pending, Frame& frame)
{
    for (;;) {
        size_t consumed = 0;
        switch (decodeFrame(pending.data(), pending.size(), frame, consumed)) {
        case Parse::Complete:
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(consumed));
            return true;
        case Parse::Malformed:
            CVLogError("device broker: malformed frame\n");
            return false;
        case Parse::Incomplete:
            break;
        }
        uint8_t buffer[65536];
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        pending.insert(pending.end(), buffer, buffer + got);
    }
}

void setReceiveTimeout(int fd, int seconds)
{
    timeval timeout{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

bool greet(int fd, Role role, const std::string& hostPath, std::vector<uint8_t>& pending, Frame& reply)
{
    Frame hello;
    hello.type = Type::Hello;
    hello.code = role;
    hello.text = hostPath;
    const std::string version = protocolVersionText();
    hello.envelope.payload.assign(version.begin(), version.end());
    std::vector<uint8_t> bytes;
    encodeFrame(hello, bytes);
    pending.clear();
    // A broker that does not answer (stopped, hung) fails the greeting, not the caller.
    setReceiveTimeout(fd, kGreetingTimeoutSeconds);
    if (!writeAll(fd, bytes.data(), bytes.size()) || !readFrame(fd, pending, reply) || reply.type != Type::Reply) {
        CVLogError("device broker: no answer to hello\n");
        return false;
    }
    if (reply.text != protocolVersionText()) {
        CVLogError("device broker: the running broker (cvdeviced) speaks protocol version %s, this program %d; "
                   "stop that broker (a new one starts with the next call)\n",
                   reply.text.empty() ? "none (an older build)" : reply.text.c_str(), kProtocolVersion);
        return false;
    }
    if (reply.code != kCVSuccess) {
        CVLogError("device broker: hello refused (%d)\n", reply.code);
        return false;
    }
    return true;
}

std::string protocolVersionText()
{
    return std::to_string(kProtocolVersion);
}

std::string socketPath()
{
    return runtimeFile("cvdeviced.socket");
}

std::string lockPath()
{
    return runtimeFile("cvdeviced.lock");
}

int connectTo(const std::string& path)
{
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd wait{fd, POLLOUT, 0};
                poll(&wait, 1, -1);
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool peerCredentials(int fd, pid_t& pid, uid_t& uid)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    pid = credentials.pid;
    uid = credentials.uid;
    return true;
}

} // namespace wire
} // namespace cvd
