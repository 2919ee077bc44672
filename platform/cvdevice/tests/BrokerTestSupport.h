// The broker's tests: this process is a client of the broker (started by its
// first call), which runs the echo plug-in (EchoPlugin.cpp) for every
// instrument of device class "EchoClass" the test attaches.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "huemaro_test/Eventually.h"

namespace cvtest {

inline std::string runtimeFile(const char* name)
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    return std::string(folder ? folder : "") + "/" + name;
}

// The process id the running broker wrote into its lock file (0 when none).
inline pid_t brokerPid()
{
    std::ifstream lock(runtimeFile("cvdeviced.lock"));
    long pid = 0;
    lock >> pid;
    return static_cast<pid_t>(pid);
}

// A process that is gone or only waits to be reaped.
inline bool processEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

using huemaro_test::eventually;

// Points this process and the broker it starts at the build's programs and
// the echo plug-in; stops the broker at the end.
class BrokerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("CVDEVICE_TRANSPORT", "broker", 1);
        setenv("CVDEVICE_BROKER_PROGRAM", CVDEVICED_PROGRAM, 1);
        setenv("CVDEVICE_HOST_PROGRAM", CVDEVICEHOST_PROGRAM, 1);
        // The plug-in framework's test module too, where it is built.
        setenv("CVDEVICE_PLUGIN_PATH", ECHO_PLUGIN_DIR ":" HUEMARO_BINARY_DIR "/tests/plugins", 1);
    }
    void TearDown() override
    {
        if (pid_t pid = brokerPid(); pid > 0)
            kill(pid, SIGTERM);
        unlink(runtimeFile("cvdeviced.socket").c_str()); // a broker a reconnect starts stops on its own
    }
};

// What the test's client heard about one device path.
struct Event {
    std::string path;
    int change = 0;
    uint32_t flags = 0;
    std::string mode;
    bool connected = false;
    int64_t launchError = 0;
};

struct Answer {
    std::string command;
    int code = 0;
    std::string message;
    int64_t sender = 0;
    bool measured = false;
    bool sameReceipt = false; // the receipt of the last send
    std::string path;         // the device path its command carries
};

// The client: device and response observers of one device name, dispatched
// on the test's thread through the centre's client descriptor.
class EchoClient {
public:
    explicit EchoClient(const char* deviceName = "EchoDevice")
        : name_(deviceName)
    {
        center_ = CVDeviceCenterGetDistributedCenter();
        fd_ = CVDeviceCenterGetClientFileDescriptor(center_);
        CVDeviceCenterRegisterDeviceObserver(center_, this, S(name_.c_str()), deviceChanged);
        CVDeviceCenterRegisterCommandResponseObserver(center_, this, S(name_.c_str()), responded, false);
    }
    ~EchoClient()
    {
        if (lastReceipt_)
            CVRelease(lastReceipt_);
        CVDeviceCenterUnregisterDeviceObserver(center_, this, S(name_.c_str()));
        CVDeviceCenterUnregisterCommandResponseObserver(center_, this, S(name_.c_str()));
    }
    EchoClient(const EchoClient&) = delete;
    EchoClient& operator=(const EchoClient&) = delete;

    // Dispatches callbacks until condition holds; false after the time-out,
    // which only catches a hang: hosts start and answer late on a busy machine.
    bool waitFor(const std::function<bool()>& condition, double seconds = 60.0)
    {
        return eventually(condition, seconds, [this] {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, 100) > 0)
                CVDeviceCenterDispatchClientCallbacks(center_);
        });
    }

    // The last event of the path, or null.
    const Event* last(const std::string& path) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->path == path)
                return &*it;
        return nullptr;
    }
    bool present(const std::string& path) const
    {
        const Event* event = last(path);
        return event && event->change == kCVDeviceChangeUpdated;
    }
    bool connected(const std::string& path) const { return present(path) && last(path)->connected; }
    bool gone(const std::string& path) const
    {
        const Event* event = last(path);
        return event && event->change == kCVDeviceChangeRemoved;
    }
    // Whether the device went away in one of the events from index `from` on,
    // even when it came back right after.
    bool wentSince(const std::string& path, size_t from) const
    {
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].path == path && events[i].change == kCVDeviceChangeRemoved)
                return true;
        return false;
    }

    // Sends a command with string arguments to the device of the path.
    CVResult send(const std::string& path, const char* name,
                  const std::vector<std::pair<const char*, std::string>>& arguments = {})
    {
        CVDeviceRef device = CVDeviceCenterGetDeviceByPath(center_, S(path.c_str()));
        if (!device)
            return kCVErrorNotFound;
        Ref command(CVDeviceCommandCreate(S(name)));
        for (const auto& argument : arguments) {
            Ref value(CVStringCreateWithCString(argument.second.c_str()));
            CVDeviceCommandSetArgument(command, S(argument.first), value);
        }
        CVReceiptRef receipt = CVDeviceSendCommand(device, command);
        const CVResult result = CVGetLastError();
        if (lastReceipt_)
            CVRelease(lastReceipt_);
        lastReceipt_ = receipt;
        return result;
    }

    // Sends "Echo" and waits for its answer; the answer or a code of -1.
    Answer echo(const std::string& path, int code, const std::string& text)
    {
        const size_t before = answers.size();
        if (send(path, "Echo", {{"code", std::to_string(code)}, {"text", text}}) != kCVSuccess)
            return Answer{"", -1, "not sent", 0, false, false, ""};
        if (!waitFor([&] { return answers.size() > before; }))
            return Answer{"", -1, "no answer", 0, false, false, ""};
        return answers.back();
    }

    // The host process of a device (its "DeviceProcessPID").
    pid_t hostPid(const std::string& path) const
    {
        CVDeviceRef device = CVDeviceCenterGetDeviceByPath(center_, S(path.c_str()));
        CVTypeRef pid = device ? CVDeviceGetAttributeForKey(device, kCVDeviceAttributeDeviceProcessPID) : nullptr;
        return pid ? static_cast<pid_t>(CVStringGetIntegerValue(pid)) : 0;
    }

    std::vector<Event> events;
    std::vector<Answer> answers;

private:
    static void deviceChanged(void* context, CVDeviceRef device, int change)
    {
        Event event;
        event.path = text(CVDeviceGetPath(device));
        event.change = change;
        event.flags = CVDeviceGetChanges(device);
        event.mode = text(CVDeviceGetMode(device));
        event.connected = CVDeviceGetConnected(device);
        CVTypeRef code = CVDeviceGetAttributeForKey(device, kCVDeviceLastLaunchErrorCode);
        event.launchError = code && CVGetTypeID(code) == CVNumberGetTypeID() ? CVNumberGetInteger(code) : 0;
        static_cast<EchoClient*>(context)->events.push_back(event);
    }
    static void responded(void* context, CVDeviceCommandResponseRef response)
    {
        Ref command(CVDeviceCommandResponseCopyCommand(response));
        Answer answer;
        answer.command = text(CVDeviceCommandGetCommandName(command));
        answer.code = CVDeviceCommandResponseGetCode(response);
        answer.message = text(CVDeviceCommandResponseGetMessage(response));
        answer.sender = CVReceiptGetProcessID(CVDeviceCommandGetReceipt(command));
        answer.measured = CVDeviceCommandResponseContainsMeasurementSet(response);
        auto* self = static_cast<EchoClient*>(context);
        answer.sameReceipt = self->lastReceipt_ && CVEqual(self->lastReceipt_, CVDeviceCommandGetReceipt(command));
        answer.path = text(CVDeviceCommandGetDevicePath(command));
        self->answers.push_back(answer);
    }

    std::string name_;
    CVReceiptRef lastReceipt_ = nullptr;
    CVDeviceCenterRef center_ = nullptr;
    int fd_ = -1;
};

// Attaches an instrument through the broker (an echo instrument by default).
inline CVResult attachEcho(const std::string& path, const std::string& serial = "E-1",
                           const char* deviceClass = "EchoClass", int64_t vendorID = -1, int64_t productID = -1)
{
    Ref description(CVDictionaryCreate());
    Ref pathString(CVStringCreateWithCString(path.c_str()));
    Ref serialString(CVStringCreateWithCString(serial.c_str()));
    CVDictionarySetObjectForKey(description, kCVHardwarePath, pathString);
    CVDictionarySetObjectForKey(description, kCVHardwareDeviceClass, S(deviceClass));
    CVDictionarySetObjectForKey(description, kCVHardwareSerialNumber, serialString);
    for (auto id : {std::make_pair(kCVHardwareVendorID, vendorID), std::make_pair(kCVHardwareProductID, productID)})
        if (id.second >= 0) {
            Ref number(CVNumberCreateWithInteger(id.second));
            CVDictionarySetObjectForKey(description, id.first, number);
        }
    return CVDeviceBrokerAttachHardware(description);
}

inline CVResult detach(const std::string& path)
{
    Ref pathString(CVStringCreateWithCString(path.c_str()));
    return CVDeviceBrokerDetachHardware(pathString);
}

} // namespace cvtest
