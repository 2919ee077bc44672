#pragma once

// An instrument served in this process on the distributed centre, for the
// device layer's tests: it keeps every command it receives and answers only
// when the test says so. The layer under test uses a client centre of its own
// (clientCentre()), so commands and answers cross the framework's bus.
#include <cvdevice/CVDeviceFramework.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct ReceivedCommand {
    std::string name;
    std::map<std::string, std::string> arguments; // text arguments only
    CVDeviceCommandRef command = nullptr;         // retained
};

class TestInstrument {
public:
    // Serves the device name at the path and publishes a ready, calibrated status.
    TestInstrument(const char* deviceName, const char* path);
    ~TestInstrument();
    TestInstrument(const TestInstrument&) = delete;
    TestInstrument& operator=(const TestInstrument&) = delete;

    void setMode(const char* mode);
    void setModes(std::initializer_list<const char*> modes);
    void setAttribute(const char* key, const char* value);
    void setReady(bool ready);
    void postStatus();
    // Stops serving: every client sees the device gone.
    void leave();

    // Answers the index-th received command; set and data are lent.
    void answer(std::size_t index, int code, CVMeasurementSetRef set = nullptr, CVDataRef data = nullptr);
    std::vector<std::string> names() const;
    const std::vector<ReceivedCommand>& received() const { return commands; }

private:
    static void onCommand(void* context, CVDeviceCommandRef command);

    std::string deviceName;
    std::string path;
    CVMutableDeviceRef record;
    bool serving = false;
    std::vector<ReceivedCommand> commands;
};

// The client centre of the test process (made once, never released: the
// client-callback wiring keeps it by address).
CVDeviceCenterRef clientCentre();

// Runs both centres until nothing is left to deliver.
void pumpFramework();

// A new measurement set (release it) of one measurement with these colours.
CVMeasurementSetRef makeMeasurementSet(const std::vector<std::pair<const char*, std::vector<double>>>& colours);
