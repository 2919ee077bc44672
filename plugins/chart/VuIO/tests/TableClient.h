#pragma once

// A client of the scanning table served through the broker: the test process
// is a client of cvdeviced (started by its first call), which runs the VuIO
// plug-in in a host process of its own. It sends commands, keeps every
// response in order and reads the measurement sets. Waiting is real time,
// bounded only so that a hung plug-in fails the test instead of hanging it.
#include <cvdevice/CVDeviceFramework.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using Arguments = std::vector<std::pair<std::string, std::string>>;
// Arguments sent as framework numbers rather than text.
using NumberArguments = std::vector<std::pair<std::string, double>>;

// One patch of a measurement set as the client reads it.
struct MeasuredPatch {
    int row = -1;
    int column = -1;
    int spot = -1;
    std::vector<double> spectrum;
    std::optional<std::vector<double>> lab;
    std::string illumination;
};

struct Answer {
    int code = -9999;
    std::string message;
    std::vector<MeasuredPatch> patches;
    std::size_t measurements = 0;
};

class TableClient {
public:
    TableClient(std::string deviceName, std::string path);
    ~TableClient();
    TableClient(const TableClient&) = delete;
    TableClient& operator=(const TableClient&) = delete;

    bool waitUntil(const std::function<bool()>& condition, double seconds = 60.0);
    // Sends without waiting; false when the device is unknown.
    bool post(const std::string& command, const Arguments& arguments = {}, const NumberArguments& numbers = {});
    // Sends and waits for one more response to the command.
    bool send(const std::string& command, const Arguments& arguments = {}, const NumberArguments& numbers = {});
    // Waits until the command has that many responses in all.
    bool waitForAnswers(const std::string& command, std::size_t count, double seconds = 60.0);

    std::vector<Answer> answers(const std::string& command) const;
    Answer lastAnswer(const std::string& command) const;

    CVDeviceRef device() const;
    std::string attribute(const std::string& key) const;
    std::vector<std::string> modes() const;
    std::string mode() const;
    int calibrationStatus() const;

private:
    static void onResponse(void* context, CVDeviceCommandResponseRef response);

    CVDeviceCenterRef mCentre;
    std::string mDeviceName;
    std::string mPath;
    std::vector<CVDeviceCommandResponseRef> mResponses; // retained, in order of arrival
};

// Attaches a hardware description to the broker's list (busy when attached already).
void attachHardware(const std::string& path, const std::string& deviceClass, long long productId,
                    const std::string& parentPath);
void detachHardware(const std::string& path);
