#include "BrokerProcess.h"

#include "huemaro_test/Eventually.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

std::string runtimeFile(const char* name)
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    return std::string(folder ? folder : "") + "/" + name;
}

} // namespace

void pointAtBroker(const std::string& pluginFolder)
{
    setenv("CVDEVICE_TRANSPORT", "broker", 1);
    setenv("CVDEVICE_BROKER_PROGRAM", CVDEVICED_PROGRAM, 1);
    setenv("CVDEVICE_HOST_PROGRAM", CVDEVICEHOST_PROGRAM, 1);
    setenv("CVDEVICE_PLUGIN_PATH", pluginFolder.c_str(), 1);
}

void stopBroker()
{
    std::ifstream lock(runtimeFile("cvdeviced.lock"));
    long pid = 0;
    if (lock >> pid && pid > 0)
        kill(static_cast<pid_t>(pid), SIGTERM);
    unlink(runtimeFile("cvdeviced.socket").c_str());
}

bool dispatchUntil(CVDeviceCenterRef centre, const std::function<bool()>& condition, double seconds)
{
    const int descriptor = CVDeviceCenterGetClientFileDescriptor(centre);
    return huemaro_test::eventually(condition, seconds, [&] {
        pollfd ready{descriptor, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0)
            CVDeviceCenterDispatchClientCallbacks(centre);
    });
}

long long launchErrorCodeOf(CVDeviceRef device)
{
    const CVTypeRef code = device ? CVDeviceGetAttributeForKey(device, kCVDeviceLastLaunchErrorCode) : nullptr;
    return code && CVGetTypeID(code) == kCVTypeIDNumber ? CVNumberGetInteger(code) : 0;
}
