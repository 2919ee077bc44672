/*
 * Wraps a measurement and keeps a handle to each of its colours, read once at construction.
 */
#include "device/Measurement.h"

#include "device/DeviceException.h"
#include "device/FrameworkText.h"

#include <cvdevice/CVMeasurement.h>
#include <cvdevice/CVValues.h>

#include <algorithm>

namespace CalvoraDevice {
inline namespace Client {

Measurement::Measurement(CVTypeRef reference, bool owns)
    : Type(reference, owns)
{
    readRepresentations();
}

Measurement::Measurement(const Measurement& other)
    : Type(other)
{
    readRepresentations();
}

Measurement& Measurement::operator=(const Measurement& other)
{
    Type::operator=(other);
    // Assignment copies the other's cached handles instead of reading the framework again, unlike
    // the copy constructor.
    representations = other.representations;
    return *this;
}

void Measurement::readRepresentations()
{
    // Called only on an empty list, since it appends. Null colours are skipped, so a list index
    // can run behind the framework index: with a null at 1, index 1 here holds framework colour 2.
    const size_t count = CVMeasurementGetColorCount(ref());
    for (size_t i = 0; i < count; ++i) {
        if (const CVMeasurementColorRef color = CVMeasurementGetColorAtIndex(ref(), i))
            representations.emplace_back(color, false);
    }
}

const MeasurementRep& Measurement::representationAtIndex(unsigned index) const
{
    if (index >= representations.size())
        CV_DEVICE_THROW("Out of bounds");
    return representations[index];
}

MeasurementRep Measurement::representationForColorspace(const std::string& space) const
{
    return MeasurementRep(CVMeasurementGetColorForColorSpace(ref(), constString(space)), false);
}

std::vector<std::string> Measurement::availableColorspaceRepresentations() const
{
    // The copied array is owned and is given back when spaces ends; duplicates are dropped by a
    // linear search that keeps the first occurrence.
    const Type spaces(CVMeasurementCopyColorSpaces(ref()), true);
    std::vector<std::string> names;
    const size_t count = CVArrayGetCount(spaces.ref());
    for (size_t i = 0; i < count; ++i) {
        std::string name = textOf(CVArrayGetValueAtIndex(spaces.ref(), i));
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    return names;
}

} // namespace Client
} // namespace CalvoraDevice
