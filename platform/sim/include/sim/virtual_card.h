// The simulated video card: one gamma ramp per simulated display, kept in a state
// file under $XDG_RUNTIME_DIR so that every process of the session sees the same.
#pragma once

#include "sim/display_model.h"

#include <stdexcept>
#include <string>

namespace huemaro::sim {

class CardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VirtualCard {
public:
    // `key` names the simulation (its file path); `displays` is how many ramps it holds.
    VirtualCard(const std::string& key, int displays);

    int displayCount() const { return displays_; }
    // The display's current ramp; the identity ramp until one was set.
    // Throws std::out_of_range for a bad index, CardError for an unreadable state file.
    Ramp ramp(int display) const;
    // Replaces the display's ramp; safe against concurrent writers in other processes
    // (an exclusive lock, then a new file renamed over the old one). Throws as ramp().
    void setRamp(int display, const Ramp& ramp) const;

    const std::string& stateFile() const { return stateFile_; }

private:
    int displays_;
    std::string stateFile_;
};

// The per-user runtime folder: $XDG_RUNTIME_DIR, or a 0700 folder of this user
// under /tmp when it is unset. Throws CardError when neither is usable.
std::string runtimeDirectory();

} // namespace huemaro::sim
