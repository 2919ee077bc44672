#pragma once

// The broker cvdeviced as the handheld plug-ins' tests use it: started by the
// first client call of the test process, pointed at the build's programs, and
// stopped at the end; the client callbacks it sends, waited for in real time.
#include <cvdevice/CVDeviceFramework.h>

#include <functional>
#include <string>

// Points this process, and the broker it starts, at the build's broker and
// host and at the plug-in folder.
void pointAtBroker(const std::string& pluginFolder);
void stopBroker();

// Dispatches the centre's client callbacks until the condition holds; false
// when the time ran out first.
bool dispatchUntil(CVDeviceCenterRef centre, const std::function<bool()>& condition, double seconds);

// The full exit code of a plug-in host that ended, as the broker publishes it
// on the device; 0 when none (or no device).
long long launchErrorCodeOf(CVDeviceRef device);
