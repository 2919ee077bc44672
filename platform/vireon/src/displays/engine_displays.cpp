/*
 * Turns the display backend's results into engine error codes and writes a log line through
 * logFailure for each failure. When no backend opens, a set, non-empty HUEMARO_SIMULATION variable
 * makes the code CV_ERR_SIMULATION, and otherwise it is CV_ERR_NO_DISPLAYS. Ramp reads and writes
 * both pass their BackendStatus through statusCode.
 */
#include "displays/engine_displays.h"

#include "core/engine_support.h"

#include <cstdlib>
#include <string>

namespace vireon {

std::unique_ptr<DisplayBackend> openBackendFor(const char* call, int* error)
{
    std::string message;
    std::unique_ptr<DisplayBackend> backend = openDisplayBackend(message);
    if (backend) {
        setError(error, CV_NO_ERROR);
        return backend;
    }
    const char* simulation = std::getenv("HUEMARO_SIMULATION");
    const int code = simulation && *simulation ? CV_ERR_SIMULATION : CV_ERR_NO_DISPLAYS;
    setError(error, logFailure(call, message, code));
    return nullptr;
}

namespace {
// BadIndex gets its own message naming the index. Failed logs the backend's own message as
// CV_ERR_DISPLAY_BACKEND.
int statusCode(const char* call, BackendStatus status, int displayIndex, const std::string& message)
{
    switch (status) {
    case BackendStatus::Ok:
        return CV_NO_ERROR;
    case BackendStatus::BadIndex:
        return logFailure(call, "no display with index " + std::to_string(displayIndex), CV_ERR_DISPLAY_INDEX);
    case BackendStatus::Failed:
        break;
    }
    return logFailure(call, message, CV_ERR_DISPLAY_BACKEND);
}
} // namespace

int writeDisplayRamp(const char* call, DisplayBackend& backend, int displayIndex, const GammaRamp& ramp)
{
    std::string message;
    return statusCode(call, backend.writeRamp(displayIndex, ramp, message), displayIndex, message);
}

int readDisplayRamp(const char* call, const DisplayBackend& backend, int displayIndex, GammaRamp& ramp)
{
    std::string message;
    return statusCode(call, backend.readRamp(displayIndex, ramp, message), displayIndex, message);
}

} // namespace vireon
