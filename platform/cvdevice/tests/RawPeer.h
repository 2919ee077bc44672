// A raw connection to the running broker, below any device centre: the
// broker's tests and its memory benchmark write frames as they shape them
// (whole, in parts, broken) and read the broker's replies.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Wire.h"

namespace cvtest {

// The bytes of one frame with serial 1.
std::vector<uint8_t> frameBytes(cvd::wire::Type type, const std::string& text = std::string(),
                                const cvd::Envelope& envelope = cvd::Envelope());

// The resident memory of a process, from /proc; 0 when it cannot be read.
size_t residentBytes(pid_t pid);

class RawPeer {
public:
    // Connects to "$XDG_RUNTIME_DIR/cvdeviced.socket" and, with greet, says
    // hello as a client.
    explicit RawPeer(bool greet);
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Connected, and greeted when asked to.
    bool ready() const { return ready_; }
    void hangUp();
    // False when the broker hung up on the way.
    bool write(const std::vector<uint8_t>& bytes);
    // Writes bytes [from, to).
    bool writePart(const std::vector<uint8_t>& bytes, size_t from, size_t to);
    // Reads frames until the broker answers request 1 (its result), or closes
    // or stays silent for a minute (false).
    bool reply(int32_t& code);
    // True when the broker closes the connection within the given seconds.
    bool closedByBroker(long seconds = 60);

private:
    int fd_ = -1;
    bool ready_ = false;
    std::vector<uint8_t> pending_;
};

} // namespace cvtest
