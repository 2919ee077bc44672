// Follows the pixels under an instrument on the X server ($DISPLAY): every
// change of them, stamped with the server's time of the drawing that made it
// (the DAMAGE extension), so that a reading can tell how long the panel has
// had to reach the colour it shows. A thread of its own takes the server's
// events as they come, on a connection of its own.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace simkit {

using Rgb = std::array<uint8_t, 3>;

class ScreenWatch {
public:
    struct Change {
        uint32_t serverMs;       // the server's time of the drawing
        std::vector<Rgb> pixels; // what it left under the instrument
    };

    // The watch of the square of 9 x 9 pixels around (x, y), one per process
    // and place, kept for the process's life; null without an X server or
    // without its DAMAGE extension. When a watch's server goes away, the
    // process ends at once with status 1, saying so on standard error.
    static std::shared_ptr<ScreenWatch> around(int x, int y);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    // The server's time now, once every change drawn before it is recorded;
    // nothing when the server does not answer.
    std::optional<uint32_t> now();
    // The changes, oldest first; the first is what the watch found at its start.
    std::vector<Change> changes() const;

private:
    struct Connection;
    ScreenWatch(std::unique_ptr<Connection> connection, int x, int y);
    void run();
    // Reads the pixels after a drawing at serverMs and keeps them when they changed.
    void drawn(uint32_t serverMs);
    void wake() const;

    std::unique_ptr<Connection> x;
    const int left, top, right, bottom;
    mutable std::mutex mutex;
    std::condition_variable answered;
    std::vector<Change> history;
    bool stopping = false;
    bool timeWanted = false;
    std::optional<uint32_t> serverTime;
    std::mutex asking; // one question for the time at once
    std::thread thread;
};

} // namespace simkit
