#include "CalvoraDevice/Measurement.h"

#include <cvdevice/CVValues.h>

#include "CalvoraDevice/FrameworkString.h"

namespace CalvoraDevice {

ColorRepresentation::ColorRepresentation(const std::string& colorSpace)
{
    FrameworkString space(colorSpace);
    hold(CVMeasurementColorCreate(space), Hold::Adopt);
}

void ColorRepresentation::setValues(const std::vector<double>& values)
{
    const CVMutableArrayRef texts = CVArrayCreate();
    for (double value : values) {
        const CVStringRef text = CVStringCreateWithDouble(value);
        CVArrayAppendValue(texts, text);
        CVRelease(text);
    }
    CVMeasurementColorSetValues(color(), texts);
    CVRelease(texts);
}

void ColorRepresentation::setAttributeForKey(const std::string& key, const std::string& value)
{
    FrameworkString attributeKey(key);
    FrameworkString attributeValue(value);
    CVMeasurementColorSetAttribute(color(), attributeKey, attributeValue);
}

Measurement::Measurement(const std::string& mode)
    : Object(CVMeasurementCreate(nullptr), Hold::Adopt)
{
    if (!mode.empty())
        setMode(mode);
}

void Measurement::setMode(const std::string& mode)
{
    FrameworkString value(mode);
    CVMeasurementSetMode(measurement(), value);
}

void Measurement::addColor(const ColorRepresentation& color)
{
    CVMeasurementAddColor(measurement(), color.color());
}

MeasurementSet::MeasurementSet()
    : Object(CVMeasurementSetCreate(), Hold::Adopt)
{
}

std::size_t MeasurementSet::count() const
{
    return CVMeasurementSetGetCount(measurementSet());
}

void MutableMeasurementSet::addMeasurement(const Measurement& measurement)
{
    CVMeasurementSetAddMeasurement(measurementSet(), measurement.measurement());
}

} // namespace CalvoraDevice
