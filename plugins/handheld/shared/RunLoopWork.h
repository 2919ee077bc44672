#pragma once

// Hands work from an SDK's thread (an event callback) to the device centre's
// run loop, where the plug-in's device may be used.
#include <functional>

namespace handheld {

// Fire and forget: the run loop runs the work later.
void performOnRunLoop(std::function<void()> work);

} // namespace handheld
