// The simulation module: the C interface of sim/simulation_module.h over the
// simulation library, for the layers that load it at run time.
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/simulation.h"
#include "sim/simulation_module.h"
#include "sim/virtual_card.h"

// Gives the C entry points of sim/simulation_module.h over the Simulation class. hsim_open loads
// the simulation named in the environment and makes it the active one. Every other call first
// copies the active pointer under the mutex and then works on that copy. Until an open succeeds,
// the counts are 0 and the other calls return -1 or null. Display and instrument data are handed
// out as C strings that point into the Simulation. Ramps go through its VirtualCard. Exceptions
// never cross the C boundary: they become -1 and a message.
#define HSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using huemaro::sim::Simulation;

// The simulation of the last hsim_open. Every simulation opened is kept for the
// life of the process, since the strings handed out point into it; a test may
// name another file between two opens.
std::mutex openMutex;
// Holding every opened simulation here keeps the strings handed out by hsim_display and
// hsim_instrument alive after `active` moves on.
std::vector<std::shared_ptr<const Simulation>> opened;
std::shared_ptr<const Simulation> active;

// Returns a copy of the shared pointer, so the caller keeps its simulation alive even if another
// thread's hsim_open replaces `active` meanwhile.
std::shared_ptr<const Simulation> current()
{
    std::lock_guard<std::mutex> lock(openMutex);
    return active;
}

// Truncates to size - 1 bytes and always terminates. For example, "no simulated display 3" with
// size 8 becomes "no simu" plus the terminating NUL. A null buffer or a zero size writes nothing.
void writeMessage(const std::string& text, char* message, size_t size)
{
    if (!message || size == 0)
        return;
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(message, text.data(), length);
    message[length] = '\0';
}

template <typename Vector>
bool inRange(const Vector& items, int index)
{
    // The size_t cast happens only after index >= 0 holds, so a negative index cannot wrap to a
    // huge value.
    return index >= 0 && static_cast<size_t>(index) < items.size();
}

} // namespace

HSIM_EXPORT int hsim_module_version(void)
{
    return HSIM_MODULE_VERSION;
}

HSIM_EXPORT int hsim_open(char* message, size_t size)
{
    try {
        // This loads outside the lock, so a slow file read does not block the other calls. A
        // SimulationError from it lands in the catch below.
        std::shared_ptr<const Simulation> simulation = Simulation::fromEnvironment();
        std::lock_guard<std::mutex> lock(openMutex);
        // Appends only when the pointer differs from the last one kept, so repeated opens that
        // return the same object do not grow the list.
        if (simulation && (opened.empty() || opened.back() != simulation))
            opened.push_back(simulation);
        // With HUEMARO_SIMULATION unset this becomes null, and every later call reports no
        // simulation.
        active = simulation;
        return simulation ? 1 : 0;
    } catch (const std::exception& error) {
        writeMessage(error.what(), message, size);
        return -1;
    }
}

HSIM_EXPORT int hsim_display_count(void)
{
    const auto simulation = current();
    return simulation ? static_cast<int>(simulation->displays().size()) : 0;
}

HSIM_EXPORT int hsim_display(int index, HsimDisplay* display)
{
    const auto simulation = current();
    if (!simulation || !display || !inRange(simulation->displays(), index))
        return -1;
    const auto& d = simulation->displays()[static_cast<size_t>(index)];
    *display = HsimDisplay{d.name.c_str(), d.output.c_str(), d.hardwareId.c_str(), d.rect.x,
                           d.rect.y,       d.rect.width,     d.rect.height,        d.primary ? 1 : 0};
    return 0;
}

HSIM_EXPORT int hsim_instrument_count(void)
{
    const auto simulation = current();
    return simulation ? static_cast<int>(simulation->instruments().size()) : 0;
}

HSIM_EXPORT int hsim_instrument(int index, HsimInstrument* instrument)
{
    const auto simulation = current();
    if (!simulation || !instrument || !inRange(simulation->instruments(), index))
        return -1;
    const auto& i = simulation->instruments()[static_cast<size_t>(index)];
    *instrument = HsimInstrument{i.kind.c_str(), i.serial.c_str(), i.hardwarePath.c_str(), i.attached ? 1 : 0};
    return 0;
}

HSIM_EXPORT const char* hsim_instrument_option(int index, const char* key)
{
    const auto simulation = current();
    if (!simulation || !key || !inRange(simulation->instruments(), index))
        return nullptr;
    const auto& options = simulation->instruments()[static_cast<size_t>(index)].options;
    auto it = options.find(key);
    return it == options.end() ? nullptr : it->second.c_str();
}

HSIM_EXPORT int hsim_read_ramp(int display, uint16_t* ramp, char* message, size_t size)
{
    const auto simulation = current();
    // A null buffer gets the same message as a bad index.
    if (!simulation || !ramp || !inRange(simulation->displays(), display)) {
        writeMessage("no simulated display " + std::to_string(display), message, size);
        return -1;
    }
    try {
        const huemaro::sim::Ramp read = simulation->card().ramp(display);
        // The caller's buffer holds 3 × HSIM_RAMP_SIZE values, red, then green, then blue. For
        // example, green starts at ramp + 256.
        for (size_t channel = 0; channel < 3; ++channel)
            std::memcpy(ramp + channel * HSIM_RAMP_SIZE, read[channel].data(), HSIM_RAMP_SIZE * sizeof(uint16_t));
        return 0;
    } catch (const std::exception& error) {
        writeMessage(error.what(), message, size);
        return -1;
    }
}

HSIM_EXPORT int hsim_write_ramp(int display, const uint16_t* ramp, char* message, size_t size)
{
    const auto simulation = current();
    if (!simulation || !ramp || !inRange(simulation->displays(), display)) {
        writeMessage("no simulated display " + std::to_string(display), message, size);
        return -1;
    }
    try {
        huemaro::sim::Ramp written;
        // This unpacks the flat buffer in the same red, green, blue block layout that
        // hsim_read_ramp writes.
        for (size_t channel = 0; channel < 3; ++channel)
            std::memcpy(written[channel].data(), ramp + channel * HSIM_RAMP_SIZE, HSIM_RAMP_SIZE * sizeof(uint16_t));
        // setRamp replaces the shared state file, so other processes of the session see the new
        // ramp.
        simulation->card().setRamp(display, written);
        return 0;
    } catch (const std::exception& error) {
        writeMessage(error.what(), message, size);
        return -1;
    }
}
