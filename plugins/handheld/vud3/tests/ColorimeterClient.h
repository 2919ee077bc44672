#pragma once

// A client's view of one display colorimeter served by the plug-in: it sends
// commands to the device at one hardware path, keeps the responses and reads
// the device's status as the client's centre sees it. How the framework is
// given time to work is the transport's: in process the test turns the run
// loops, through the broker it waits for the client callbacks.
#include <cvdevice/CVDeviceFramework.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ClientText.h"
#include "vud3sdk/vud3SimControl.h"

struct MeasuredColour {
    std::string space;
    std::vector<double> values;
    std::string luminanceUnits;
};

using Arguments = std::vector<std::pair<std::string, std::string>>;

class ColorimeterClient {
public:
    // With ownsCentre the client releases the centre when it goes.
    ColorimeterClient(CVDeviceCenterRef centre, bool ownsCentre, std::string deviceName, std::string path);
    virtual ~ColorimeterClient();
    ColorimeterClient(const ColorimeterClient&) = delete;
    ColorimeterClient& operator=(const ColorimeterClient&) = delete;

    // The bound of a wait: it only catches a hang, as through the broker a
    // host's poll or answer comes late on a busy machine.
    static constexpr double kWaitSeconds = 60.0;

    // Lets the framework work until the condition holds; false when it still
    // does not after that many seconds (virtual ones in process). A call
    // takes its default from the type it is made through, so the transports'
    // overrides name the same one.
    virtual bool waitUntil(const std::function<bool()>& condition, double seconds = kWaitSeconds) = 0;

    // Sends the command and waits for its response; false when none came.
    bool send(const std::string& command, const Arguments& arguments = {});
    // "SetAttribute" whose value is a framework number, not text.
    bool sendNumberAttribute(const std::string& key, double value);

    // The code of the last response to the command; -9999 when none came.
    int lastCode(const std::string& command) const;
    // The last response to the command (lent; null when none came).
    CVDeviceCommandResponseRef lastResponse(const std::string& command) const;
    std::string lastMessage(const std::string& command) const;
    // The colours of the one measurement of the last "Measure" response, and its mode.
    std::vector<MeasuredColour> measuredColours(std::string* mode = nullptr) const;

    // The device as the client sees it (null while unknown or gone).
    CVDeviceRef device() const;
    // A string attribute's text; a number attribute as "%g"; "<absent>" when none.
    std::string attribute(const std::string& key) const;
    std::vector<std::string> modes() const;
    std::string mode() const;
    int calibrationStatus() const;
    std::string serialNumber() const;
    // How many statuses of the device the client saw.
    std::size_t statusCount() const { return mStatusCount; }

    // How many calls of these SDK functions this instrument got since the call log was cleared.
    std::size_t callsOf(const std::vector<std::string>& functions) const;
    const std::string& path() const { return mPath; }
    const std::string& deviceName() const { return mDeviceName; }

protected:
    CVDeviceCenterRef centre() const { return mCentre; }

private:
    bool sendAndWait(CVDeviceCommandRef command);
    static void onResponse(void* context, CVDeviceCommandResponseRef response);
    static void onDevice(void* context, CVDeviceRef device, int change);

    CVDeviceCenterRef mCentre;
    bool mOwnsCentre;
    std::string mDeviceName;
    std::string mPath;
    std::vector<CVDeviceCommandResponseRef> mResponses; // retained
    std::size_t mStatusCount = 0;
};

// The hardware description of a simulated colorimeter at the path (a new
// dictionary, the caller releases it).
CVDictionaryRef colorimeterHardware(const std::string& path);

// The plug-in module deployed under the device name ("vud3" or "HuemaroDisplayLite").
std::string modulePathFor(const std::string& deviceName);

// The device names whose deployments this test executable drives.
std::vector<std::string> deploymentsUnderTest();

// Starts serving the instrument by the module deployed under the device name,
// through this test's transport, and returns the client of its device.
std::unique_ptr<ColorimeterClient> openColorimeter(const std::string& deviceName, const vud3sim::Device& instrument);
