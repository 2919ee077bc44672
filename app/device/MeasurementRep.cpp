/*
 * Reads a colour representation's numbers and attributes.
 */
#include "device/MeasurementRep.h"

#include "device/DeviceException.h"
#include "device/FrameworkText.h"

#include <cvdevice/CVMeasurement.h>

namespace CalvoraDevice {
inline namespace Client {

std::vector<double> MeasurementRep::values() const
{
    const size_t count = CVMeasurementColorGetNumberOfValues(ref());
    // Zero values return an empty vector without asking for a copy.
    if (count == 0)
        return {};
    double* buffer = CVMeasurementColorCopyDoubleValues(ref());
    if (!buffer)
        CV_DEVICE_THROW("NULL value");
    std::vector<double> values(buffer, buffer + count);
    // The framework's buffer is handed back once its values are in the vector; the throw above
    // happens only when no buffer exists.
    CVRuntimeDeallocate(&buffer);
    return values;
}

std::string MeasurementRep::attributeForKey(const std::string& key) const
{
    return textOf(CVMeasurementColorGetAttribute(ref(), constString(key)));
}

} // namespace Client
} // namespace CalvoraDevice
