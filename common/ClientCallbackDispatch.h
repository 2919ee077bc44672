// Runs the device framework's client callbacks on the calling (GUI) thread:
// the centre's client descriptor is watched by the Qt event loop. Both
// programs wire their centre this way.
#pragma once

#include <cvdevice/CVBase.h>

namespace CalvoraDevice {

// False when the framework gives no descriptor or no Qt application runs.
// A centre already wired stays as it is (true).
bool dispatchClientCallbacksOnThisThread(CVDeviceCenterRef centre);

} // namespace CalvoraDevice
