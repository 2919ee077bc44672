// Control interface of the simulated dial spectrophotometer, for tests. The
// state lives in $XDG_RUNTIME_DIR/huemaro-sdk/ ("Huemaro-state.json", the
// call log "Huemaro-calls.log"), so that a test steers the SDK inside a
// plug-in host process the same way as one in its own process.
#ifndef HUEMAROSDK_HUEMAROSIMCONTROL_H
#define HUEMAROSDK_HUEMAROSIMCONTROL_H

#include "simkit/shared_state.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace huemarosim {

using simkit::CallRecord;
using simkit::Repeat;

// One attached instrument.
struct Device {
    std::string path;
    std::string serial;
    int display = -1;                           // the simulated display it lies on; -1 none
    std::string sensorPosition = "WhiteTile";   // "WhiteTile", "Substrate", "Projector", "Ambient"
    std::string surface;                        // the declared surface under it (reflectance)
    std::vector<std::string> row;               // the surfaces a scan passes; empty: the surface alone
    std::vector<int> displayedRgb;              // stands for the screen's pixels when set (three values)
    std::map<std::string, std::string> options; // SDK options by key (defaultOptions first)
    std::vector<std::string> calibratedModes;
    int buttonCode = 0; // of the last press
    int buttonPresses = 0;
    int dialTurns = 0;
};

// The dial positions in the simulation file's numbering: 0 "WhiteTile",
// 1 "Substrate", 2 "Projector", 3 "Ambient".
std::string positionForDial(int dial);
std::map<std::string, std::string> defaultOptions(const std::string& serial, const std::string& path);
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
// Turns the dial; the event callback hears it on the SDK's thread.
void turnDial(const std::string& path, const std::string& position);
// Presses the button with the code the dial gives (calibrate at the tile,
// measure elsewhere), or with the code given.
void pressButton(const std::string& path, std::optional<int> code = std::nullopt);

void injectFault(const std::string& function, int status, Repeat repeat, const std::string& path = std::string());
void clearFaults();
void holdCalls(const std::string& function, const std::string& path = std::string());
bool waitForHeldCall(const std::string& function, int timeoutMs);
void releaseCalls(const std::string& function);
std::vector<CallRecord> callLog();
void clearCallLog();

} // namespace huemarosim

#endif
