/*
 * Reads XYZ out of an instrument measurement into the program's patch value, and reports failure
 * as false instead of throwing.
 */
#include "PatchMeasurementDataConversion.h"

#include "device/DeviceException.h"
#include "device/Measurement.h"

#include <algorithm>

inline namespace HuemaroApp {

namespace PatchMeasurementDataConversion {

bool fromMeasurement(PatchMeasurementData& out, const CalvoraDevice::Measurement& measurement)
{
    static const std::string xyz = "XYZ";
    try {
        const std::vector<std::string> spaces = measurement.availableColorspaceRepresentations();
        // Without an "XYZ" representation the function returns before out is touched.
        if (std::find(spaces.begin(), spaces.end(), xyz) == spaces.end())
            return false;
        const std::vector<double> values = measurement.representationForColorspace(xyz).values();
        // Fewer than three values fail; extra values are ignored, so four values give X, Y and Z
        // from the first three.
        if (values.size() < 3)
            return false;
        out.X = values[0];
        out.Y = values[1];
        out.Z = values[2];
        return true;
    } catch (const CalvoraDevice::DeviceException&) {
        return false; // the handle classes have logged where
    }
}

} // namespace PatchMeasurementDataConversion

} // namespace HuemaroApp
