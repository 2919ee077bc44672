// The measure commands of the program and their answers, numbered in the
// order they are sent. The instrument model numbers each command it sends and
// each reading it hands on; the measurement model keeps a reading only when it
// answers a command sent after its patch was shown, so a late or stray reading
// never lands on the wrong patch.
#pragma once

#include <cstdint>

inline namespace HuemaroApp {

class MeasureRequests {
public:
    static MeasureRequests& instance();

    // A measure command went out: its number.
    std::uint64_t sent();
    // A reading arrived: the number of the command it answers, or 0 when no
    // command waits for one (the reading is stray or late).
    std::uint64_t answered();
    // The command waiting for a reading ended without one.
    void failed() { waiting = 0; }

    // The last command sent and the last one answered; 0 for none.
    std::uint64_t lastSent() const { return sentCount; }
    std::uint64_t lastAnswered() const { return answeredNumber; }

private:
    std::uint64_t sentCount = 0;
    std::uint64_t waiting = 0;
    std::uint64_t answeredNumber = 0;
};

} // namespace HuemaroApp
