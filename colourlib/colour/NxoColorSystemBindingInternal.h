// Test seams of the run-time binding.
#pragma once

namespace nxo::detail {

// Library names the monitor half loads next time it binds (a half that is
// bound stays bound).
void setMonitorLibraryNames(const char* x11, const char* xrandr);

// True when every function of the monitor half is bound.
bool monitorHalfBound();

} // namespace nxo::detail
