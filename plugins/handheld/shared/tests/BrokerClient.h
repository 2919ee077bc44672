#pragma once

// A test's client of one handheld instrument served through the broker: the
// test process is a client of the broker cvdeviced (started by its first
// call), which runs one plug-in host per attached instrument. It attaches the
// instrument, sends commands, keeps every response, and reads the device's
// status as the client's centre sees it. It hears the replies to every
// client's commands and to the button's. Waiting is real time.
#include <cvdevice/CVDeviceFramework.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BrokerProcess.h"

struct Colour {
    std::string space;
    std::vector<double> values;
    std::map<std::string, std::string> attributes;

    std::string attribute(const std::string& key) const;
};

struct ReadMeasurement {
    std::string mode;
    std::vector<Colour> colours;
};

struct Reply {
    std::string command;
    int code = 0;
    std::string message;
    std::string source; // the command's argument "source"
    std::string data;   // the reply's bytes as text
    std::vector<ReadMeasurement> measurements;
};

using Arguments = std::vector<std::pair<std::string, std::string>>;

class BrokerClient {
public:
    // Attaches the instrument (kind: its device class and product id) to the
    // broker's hardware list unless it is attached already, and waits until
    // its device is connected or its host has ended.
    BrokerClient(const std::string& deviceName, const std::string& path, const std::string& kind, long long productId);
    // Detaches the instrument and waits until its device is gone (a failure
    // of the test when it stays).
    ~BrokerClient();
    BrokerClient(const BrokerClient&) = delete;
    BrokerClient& operator=(const BrokerClient&) = delete;

    bool waitUntil(const std::function<bool()>& condition, double seconds = 20.0);
    // Sends the command; with wait, waits for its reply (false when none came).
    bool send(const std::string& command, const Arguments& arguments = {}, bool wait = true);
    // The last reply to the command; a reply of code -9999 when none came.
    Reply last(const std::string& command) const;
    // Every reply so far, in order.
    const std::vector<Reply>& replies() const { return mReplies; }
    std::size_t repliesTo(const std::string& command, const std::string& source = "") const;

    // Detaches the instrument from the broker now and waits until its device
    // is gone (a failure of the test when it stays).
    void detach();
    void attach();

    CVDeviceRef device() const;
    bool connected() const;
    std::string attribute(const std::string& key) const;
    // An array attribute's texts; a dictionary of booleans as "key=0/1".
    std::vector<std::string> listAttribute(const std::string& key) const;
    std::vector<std::string> modes() const;
    std::string mode() const;
    int calibrationStatus() const;
    bool softwareMeasurementAvailable() const;
    std::string serialNumber() const;
    long long launchErrorCode() const;
    const std::string& path() const { return mPath; }

private:
    static void onResponse(void* context, CVDeviceCommandResponseRef response);

    CVDeviceCenterRef mCentre;
    std::string mDeviceName;
    std::string mPath;
    std::string mKind;
    long long mProductId;
    std::vector<Reply> mReplies;
};

// Points this process, and the broker it starts, at the build's broker and
// host and at the plug-in folder (see BrokerProcess.h, which also stops it);
// the simulation file is the one given.
void useBroker(const std::string& pluginFolder, const std::string& simulation);
