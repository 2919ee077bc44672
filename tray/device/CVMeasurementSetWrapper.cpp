/*
 * Reads the numbers of a framework measurement set by measurement index and colour-space name.
 * Each public reader makes one call to valuesForColorSpace with a fixed space name. That call
 * copies the framework's array of strings into doubles and gives an empty list on any miss.
 * luxWithSpectralFallback takes lux from the "Lux" space, else from the spectrum through the
 * colour transform.
 */
#include "device/CVMeasurementSetWrapper.h"

#include "VireonUtils/ColorTransform.h"

#include <cvdevice/CVMeasurement.h>
#include <cvdevice/CVValues.h>

inline namespace HuemaroTray {

CVMeasurementSetWrapper::CVMeasurementSetWrapper(CVMeasurementSetRef measurementSet)
    : set(measurementSet)
{
}

CVMeasurementSetWrapper::~CVMeasurementSetWrapper()
{
    if (set)
        CVRelease(set);
}

int CVMeasurementSetWrapper::count()
{
    return set ? static_cast<int>(CVMeasurementSetGetCount(set)) : 0;
}

QList<double> CVMeasurementSetWrapper::valuesForColorSpace(int index, const char* space)
{
    QList<double> values;
    // The index is also checked against count(), so an index at or past the set's size gives an
    // empty list without asking the framework.
    if (!set || index < 0 || index >= count())
        return values;
    const CVMeasurementRef measurement = CVMeasurementSetGetMeasurementAtIndex(set, static_cast<size_t>(index));
    const CVArrayRef array =
        measurement ? CVMeasurementCopyColorValuesForColorSpace(measurement, CVConstStringCreateWithCString(space))
                    : nullptr;
    if (!array)
        return values;
    // Each entry is taken as a framework string and converted to a double.
    for (size_t i = 0, n = CVArrayGetCount(array); i < n; ++i)
        values.append(CVStringGetDoubleValue(static_cast<CVStringRef>(CVArrayGetValueAtIndex(array, i))));
    // The array came from a Copy call and is released once its values are read.
    CVRelease(array);
    return values;
}

QList<double> CVMeasurementSetWrapper::labValues(int index)
{
    return valuesForColorSpace(index, "Lab");
}

QList<double> CVMeasurementSetWrapper::xyzValues(int index)
{
    return valuesForColorSpace(index, "XYZ");
}

QList<double> CVMeasurementSetWrapper::spectralValues(int index)
{
    return valuesForColorSpace(index, "Spectral");
}

double CVMeasurementSetWrapper::luxWithSpectralFallback(int index)
{
    const QList<double> lux = valuesForColorSpace(index, "Lux");
    if (!lux.isEmpty())
        return lux.first();
    // The tray's colour transform refuses a spectrum of another length than 36 bands.
    return ColorTransform().luxFromSpectrum(spectralValues(index));
}

double CVMeasurementSetWrapper::luxValue(int index)
{
    const QList<double> lux = valuesForColorSpace(index, "LUX");
    // -1.0 marks a missing "LUX" space, which keeps it apart from any real reading.
    return lux.isEmpty() ? -1.0 : lux.first();
}

} // namespace HuemaroTray
