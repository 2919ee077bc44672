// Control interface of the simulated display colorimeter, for tests.
//
// The state set here lives in files under $XDG_RUNTIME_DIR/huemaro-sdk/ so
// that a test can steer an SDK that runs inside another process (a plug-in
// host): attached devices, diffuser, scripted readings, faults, and the log
// of SDK calls. Without XDG_RUNTIME_DIR the state stays in this process.
#ifndef VUD3SDK_VUD3SIMCONTROL_H
#define VUD3SDK_VUD3SIMCONTROL_H

#include "simkit/shared_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vud3sim {

struct Calibration {
    int32_t source = 3;
    int64_t time = 0;
    std::string fileName;
    std::string displayName;
    std::string displayMfg;
    std::string displayModel;
    std::string internalKey;
    int16_t displayType = 0;
};

// The stored calibrations of a new device: one CMF entry and the generic
// display entries "Generic Type 2", 3, 6, 9, 12, 15 and 17.
std::vector<Calibration> defaultCalibrations();

struct LedSettings {
    int config = 0;
    double offTime = 0.0;
    double onTime = 0.0;
    uint8_t repetition = 0;
};

// One attached colorimeter: what it is and the settings it holds.
struct Device {
    std::string path; // hardware path
    std::string serial;
    int display = -1; // index of the simulated display it sits on; -1 none
    bool diffuserOn = false;
    uint16_t productType = 1;
    std::string productName = "VuDisplay3";
    std::string firmwareVersion = "1.04";
    std::string firmwareDate = "2012-03-19";
    std::vector<Calibration> calibrations = defaultCalibrations();
    std::string selectedCalibration = "Generic Type 9";
    bool selectionSticks = true; // false: vud3SetCalibration succeeds but changes nothing
    LedSettings led;
    int measurementMode = 1;       // LCD
    double integrationTime = 0.05; // seconds: a reading of the screen takes this long
    double targetLCDTime = 0.5;
    std::string supportPath; // last vud3SetSupportFilePath
};

using simkit::CallRecord; // function e.g. "vud3MeasureXYZ"
using simkit::Repeat;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// Forgets everything: no devices beyond the simulation file's, no scripts,
// no faults, no gates, an empty call log.
void reset();

// Devices. addDevice attaches (or replaces) the device at its path;
// removeDevice detaches it, a simulation-file instrument included.
void addDevice(const Device& device);
void removeDevice(const std::string& path);
std::vector<Device> devices(); // attached now, in SDK index order
std::optional<Device> device(const std::string& path);

// Instrument state.
void setDiffuser(const std::string& path, bool on);
void setSelectionSticks(const std::string& path, bool sticks);

// The screen colour under the instrument, used when no X server can be read
// (or always, once set). clearDisplayedRgb goes back to reading the screen.
void setDisplayedRgb(const std::string& path, const Rgb& rgb);
void clearDisplayedRgb(const std::string& path);

// Readings returned by the next measurements, first in first out, before
// the instrument measures the screen or the ambient light again.
void scriptXYZ(const std::string& path, double X, double Y, double Z);
void scriptAmbient(const std::string& path, double lux, double x, double y);

// Makes the SDK function (its exact name) fail with status: once, or on
// every call until clearFaults. An empty path applies to every device.
void injectFault(const std::string& function, int status, Repeat repeat, const std::string& path = std::string());
void clearFaults();

// Gates: calls of the SDK function (for the device at path, or for every
// device) wait at their start until releaseCalls. waitForHeldCall tells
// whether such a call has reached the gate within timeoutMs.
void holdCalls(const std::string& function, const std::string& path = std::string());
bool waitForHeldCall(const std::string& function, int timeoutMs);
void releaseCalls(const std::string& function);

// Every SDK call made since the last reset or clearCallLog, in order.
std::vector<CallRecord> callLog();
void clearCallLog();

} // namespace vud3sim

#endif
