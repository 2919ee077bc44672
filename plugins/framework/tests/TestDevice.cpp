// A small instrument for the framework's tests: it connects at once (or as its
// environment scripts it), measures a fixed white, polls, and has a button that
// the tests press through a command. Its counters are published as attributes.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "CalvoraDevice/DevicePluginEntry.h"
#include "CalvoraDevice/RemoteObjectPerformer.h"
#include "CalvoraDevice/StringHelpers.h"

namespace {

using namespace CalvoraDevice;

constexpr int kUnknownModeError = 7;
constexpr int kRefusedError = 9;
// A scripted connect result that throws instead, as a failing SDK may.
constexpr int kThrowingConnect = 99;

// Appends one line to the connect trace named by TEST_DEVICE_CONNECT_TRACE.
void traceLine(const char* path, const std::string& line)
{
    const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    const std::string text = line + "\n";
    if (write(file, text.data(), text.size()) < 0) {
        // The reader sees the missing line; nothing more to do here.
    }
    close(file);
}

int beginLinesIn(const char* path)
{
    std::ifstream trace(path);
    int count = 0;
    for (std::string line; std::getline(trace, line);)
        count += line.rfind("begin", 0) == 0 ? 1 : 0;
    return count;
}

class TestDevice : public DevicePlugin {
public:
    TestDevice(CVStringRef hardwarePath, CVStringRef modulePath)
        : DevicePlugin(hardwarePath, modulePath)
    {
        registerCommandArgument("SetAttribute", "extra");
        registerCommandArgument("PressButton", "button");
        registerCommandArgument("Polling", "action");
    }

    DevicePluginConnectResult connect() override
    {
        if (const char* trace = std::getenv("TEST_DEVICE_CONNECT_TRACE"))
            connectTraced(trace);
        MutableDevice* record = device();
        record->setSerialNumber("TD-0001");
        record->setModes({"SingleEmission", "SingleAmbientLight"});
        record->setMode("SingleEmission");
        record->setCalibrationStatus(1);
        record->setSoftwareMeasurementAvailable(true);
        const int result = connectResult(mConnectCount++);
        if (result == kThrowingConnect)
            throw std::runtime_error("the instrument did not answer");
        return static_cast<DevicePluginConnectResult>(result);
    }

    // TEST_DEVICE_CONNECT_RESULT: the results of the connects in turn, separated
    // by ',' (the last one repeats); 0 (connected) when unset, kThrowingConnect
    // for a connect that throws.
    static int connectResult(int turn)
    {
        const char* results = std::getenv("TEST_DEVICE_CONNECT_RESULT");
        if (!results)
            return 0;
        const std::string list = results;
        size_t start = 0;
        for (int i = 0; i < turn && list.find(',', start) != std::string::npos; ++i)
            start = list.find(',', start) + 1;
        return std::atoi(list.c_str() + start);
    }

    bool disconnect() override { return true; }

    Error calibrate() override
    {
        device()->setCalibrationStatus(1);
        return kCVResponseSuccess;
    }

    Error measure(MutableMeasurementSet& set) override
    {
        device()->setAttributeForKey("MeasureCount", std::to_string(++mMeasureCount));
        ColorRepresentation xyz("XYZ");
        xyz.setValues({95.047, 100.0, 108.883});
        Measurement measurement("Emissive");
        measurement.addColor(xyz);
        set.addMeasurement(measurement);
        return kCVResponseSuccess;
    }

    Error setMode(const std::string& mode) override
    {
        if (!containsString(device()->modes(), mode))
            return kUnknownModeError;
        device()->setMode(mode);
        return kCVResponseSuccess;
    }

    bool processCommand(const Command& command, MutableResponse& response) override
    {
        const std::string name = command.name();
        if (name == "PressButton")
            return pressButton(command.argumentForKey("button"));
        if (name == "Polling") {
            if (std::string(command.argumentForKey("action")) == "begin")
                beginPolling();
            else
                stopPolling();
            return true;
        }
        if (name == "PostTwice") {
            response.post();
            return true;
        }
        if (name == "SetAttribute")
            return setTestAttribute(command.argumentForKey("key"), command.argumentForKey("value"), response);
        return false;
    }

    bool shouldPoll() override { return true; }

    void pollHardware() override
    {
        device()->setAttributeForKey("PollCount", std::to_string(++mPollCount));
        announceStatus();
    }

private:
    // The instrument's button: its SDK reports it on a thread of its own.
    class ButtonPerformer : public RemoteObjectPerformer {
    public:
        ButtonPerformer(TestDevice& device, bool measure)
            : mDevice(device)
            , mMeasure(measure)
        {
        }
        void perform() override
        {
            if (mMeasure)
                mDevice.hardwareInitiatedMeasurementCommand();
            else
                mDevice.hardwareInitiatedCalibrateCommand();
        }

    private:
        TestDevice& mDevice;
        bool mMeasure;
    };

    bool pressButton(const std::string& button)
    {
        if (button != "measure" && button != "calibrate")
            return false;
        std::thread sdkThread([this, button] {
            RemoteObjectPerformer::schedule(std::make_unique<ButtonPerformer>(*this, button == "measure"));
        });
        sdkThread.join();
        return true;
    }

    bool setTestAttribute(const std::string& key, const std::string& value, MutableResponse& response)
    {
        if (key == "CalibrationStatus")
            device()->setCalibrationStatus(std::atoi(value.c_str()));
        else if (key == "SoftwareMeasurement")
            device()->setSoftwareMeasurementAvailable(value == "1");
        else if (key == "Refuse") {
            response.setCode(kRefusedError);
            response.setMessage("Refused by the device");
        } else
            return false;
        return true;
    }

    void connectTraced(const char* trace)
    {
        const std::string pid = std::to_string(getpid());
        traceLine(trace, "begin " + pid);
        if (std::getenv("TEST_DEVICE_CONNECT_MEET")) {
            // A barrier: the connect ends only once a second one has begun, as two
            // connects that may run side by side must, however slow the machine.
            while (beginLinesIn(trace) < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else {
            // Give a second connect the chance to overlap this one, as it would
            // if nothing kept them apart; a slow start can only miss that chance.
            const auto lingerEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            while (beginLinesIn(trace) < 2 && std::chrono::steady_clock::now() < lingerEnd)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        traceLine(trace, "end " + pid);
    }

    int mConnectCount = 0;
    int mMeasureCount = 0;
    int mPollCount = 0;
};

} // namespace

CalvoraDevice::DevicePlugin* CalvoraDevice::createDevicePlugin(CVStringRef devicePath, CVStringRef pluginPath)
{
    return new TestDevice(devicePath, pluginPath);
}
