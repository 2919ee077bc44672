// Control interface of the simulated handheld spectrophotometer, for tests.
// The state lives in $XDG_RUNTIME_DIR/huemaro-sdk/ ("VuPro-state.json", the
// call log "VuPro-calls.log"), so that a test steers the SDK inside a plug-in
// host process the same way as one in its own process.
#ifndef VUPROSDK_VUPROSIMCONTROL_H
#define VUPROSDK_VUPROSIMCONTROL_H

#include "simkit/shared_state.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vuprosim {

using simkit::CallRecord;
using simkit::Repeat;

// One attached instrument.
struct Device {
    std::string path;
    std::string serial;
    int display = -1;                           // the simulated display it lies on; -1 none
    std::string surface;                        // the declared surface under it (reflectance)
    std::vector<std::string> row;               // the surfaces a scan passes, in order; empty: the surface alone
    std::vector<int> displayedRgb;              // stands for the screen's pixels when set (three values)
    std::map<std::string, std::string> options; // every SDK option by key (defaultOptions first)
    std::vector<std::string> calibratedModes;   // SDK measurement modes calibrated
    int buttonPresses = 0;                      // presses so far
    std::vector<int> buttonPressesMs;           // scripted presses after opening
};

// The options of a new instrument with that serial number and path.
std::map<std::string, std::string> defaultOptions(const std::string& serial, const std::string& path);
// A new instrument: default options, nothing under it.
Device makeDevice(const std::string& path, const std::string& serial);

// Forgets everything but the simulation file's instruments.
void reset();
void addDevice(const Device& device);
void removeDevice(const std::string& path);
std::vector<Device> devices();
std::optional<Device> device(const std::string& path);

void setOption(const std::string& path, const std::string& key, const std::string& value);
void setSurface(const std::string& path, const std::string& surface);
void setRow(const std::string& path, const std::vector<std::string>& surfaces);
void setDisplayedRgb(const std::string& path, int r, int g, int b);
// The instrument's button: the event handler hears it on the SDK's thread.
void pressButton(const std::string& path);

void injectFault(const std::string& function, int status, Repeat repeat, const std::string& path = std::string());
void clearFaults();
void holdCalls(const std::string& function, const std::string& path = std::string());
bool waitForHeldCall(const std::string& function, int timeoutMs);
void releaseCalls(const std::string& function);
std::vector<CallRecord> callLog();
void clearCallLog();

} // namespace vuprosim

#endif
