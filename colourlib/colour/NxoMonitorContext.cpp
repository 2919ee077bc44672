#include "colour/NxoMonitorContext.h"

#include "colour/NxoDisplaySource.h"

#include <vector>

namespace {

// The context's display, or -1 when the enumeration no longer shows the
// monitor at its place (a ramp must never reach another monitor).
int currentDisplay(const NxoMonitorContext* context)
{
    if (!context)
        return -1;
    const std::vector<NxoDisplayEntry> displays = nxoEnumerateDisplays();
    const auto index = static_cast<std::size_t>(context->display);
    if (context->display < 0 || index >= displays.size() || displays[index].name != context->deviceName)
        return -1;
    return context->display;
}

} // namespace

void nxoDeleteMonitorContext(NxoMonitorContext* context)
{
    delete context;
}

NxoErr nxoGetMonitorContextRamp(const NxoMonitorContext* context, std::uint16_t* words)
{
    const int display = currentDisplay(context);
    return display < 0 ? nxoErrOSNoErrno : nxoReadDisplayRamp(display, words);
}

NxoErr nxoSetMonitorContextRamp(const NxoMonitorContext* context, const std::uint16_t* words)
{
    const int display = currentDisplay(context);
    return display < 0 ? nxoErrOSNoErrno : nxoWriteDisplayRamp(display, words);
}
