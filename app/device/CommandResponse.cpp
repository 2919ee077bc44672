#include "device/CommandResponse.h"

#include <cvdevice/CVCommand.h>
#include <cvdevice/CVMeasurement.h>

namespace CalvoraDevice {
inline namespace Client {

int CommandResponse::errorCode() const
{
    return CVDeviceCommandResponseGetCode(ref());
}

Command CommandResponse::command() const
{
    return Command(CVDeviceCommandResponseCopyCommand(ref()), true);
}

std::string CommandResponse::devicePath() const
{
    return command().devicePath();
}

Data CommandResponse::data() const
{
    return Data(CVDeviceCommandResponseGetData(ref()), false);
}

bool CommandResponse::containsMeasurements() const
{
    return CVDeviceCommandResponseContainsMeasurementSet(ref());
}

std::vector<Measurement> CommandResponse::measurements() const
{
    const Type set(CVDeviceCommandResponseCopyMeasurementSet(ref()), true);
    std::vector<Measurement> measurements;
    const size_t count = CVMeasurementSetGetCount(set.ref());
    for (size_t i = 0; i < count; ++i) {
        if (const CVMeasurementRef measurement = CVMeasurementSetGetMeasurementAtIndex(set.ref(), i))
            measurements.emplace_back(measurement, false);
    }
    return measurements;
}

} // namespace Client
} // namespace CalvoraDevice
