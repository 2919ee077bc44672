// Measurement sets, measurements and measurement colours.
#include <cstdlib>

#include "RecordFields.h"
#include "Records.h"
#include "cvdevice/CVMeasurement.h"
#include "cvdevice/CVValues.h"

namespace cvd {

// Starts with no measurements and one reference owned by the caller.
MeasurementSetObject* newMeasurementSet()
{
    auto* s = new MeasurementSetObject;
    registerObject(s, kCVTypeIDMeasurementSet);
    return s;
}

// Starts with an empty attribute dictionary, no mode and no colours.
MeasurementObject* newMeasurement()
{
    auto* m = new MeasurementObject;
    m->attributes = makeDictionary();
    registerObject(m, kCVTypeIDMeasurement);
    return m;
}

// The space is retained, and values and attributes start empty. The values field always holds an
// array, which the readers below rely on.
ColorObject* newColor(CVStringRef space)
{
    auto* c = new ColorObject;
    c->space = retainStored(space);
    c->values = makeArray();
    c->attributes = makeDictionary();
    registerObject(c, kCVTypeIDMeasurementColor);
    return c;
}

} // namespace cvd

using namespace cvd;

namespace {

// A linear search in insertion order, so when two colours share a space the first one added wins.
// Colours without a space are skipped, and spaces are compared by value through CVEqual.
const ColorObject* colorForSpace(const MeasurementObject* m, CVStringRef space)
{
    for (CVMeasurementColorRef color : m->colors) {
        auto* c = static_cast<const ColorObject*>(color);
        if (c->space && CVEqual(c->space, space))
            return c;
    }
    return nullptr;
}

} // namespace

extern "C" {

// ---- Sets ----

CVTypeID CVMeasurementSetGetTypeID(void)
{
    return kCVTypeIDMeasurementSet;
}

CVMeasurementSetRef CVMeasurementSetCreate(void)
{
    setLastError(kCVSuccess);
    return newMeasurementSet();
}

CV_RECORD_LIST(MeasurementSetObject, MeasurementObject, measurements, CVMeasurementSetGetCount,
               CVMeasurementSetGetMeasurementAtIndex, CVMeasurementSetAddMeasurement)

// ---- Measurements ----

CVTypeID CVMeasurementGetTypeID(void)
{
    return kCVTypeIDMeasurement;
}

CVMeasurementRef CVMeasurementCreate(CVStringRef mode)
{
    // A null mode is allowed. A non-null reference that is not a live string fails with the error
    // set by checked.
    if (mode && !checked<StringObject>(mode))
        return nullptr;
    MeasurementObject* m = newMeasurement();
    m->mode = retainStored(mode);
    setLastError(kCVSuccess);
    return m;
}

CV_RECORD_SETTER(MeasurementObject, StringObject, CVMeasurementSetMode, mode)
CV_RECORD_GETTER(MeasurementObject, CVMeasurementGetMode, mode)

CV_RECORD_LIST(MeasurementObject, ColorObject, colors, CVMeasurementGetColorCount, CVMeasurementGetColorAtIndex,
               CVMeasurementAddColor)

CVMeasurementColorRef CVMeasurementGetColorForColorSpace(CVMeasurementRef measurement, CVStringRef space)
{
    auto* m = checked<MeasurementObject>(measurement);
    if (!m || !checked<StringObject>(space))
        return nullptr;
    // A borrowed reference still owned by the measurement. The caller must retain it to keep it
    // beyond the measurement's life.
    const ColorObject* c = colorForSpace(m, space);
    if (!c)
        setLastError(kCVErrorNotFound);
    return c;
}

CVArrayRef CVMeasurementCopyColorSpaces(CVMeasurementRef measurement)
{
    auto* m = checked<MeasurementObject>(measurement);
    if (!m)
        return nullptr;
    // One entry per colour with a space, in colour order, so duplicates appear when colours share
    // a space. The caller owns the new array.
    auto* a = static_cast<ArrayObject*>(const_cast<CVObject*>(makeArray()));
    for (CVMeasurementColorRef color : m->colors) {
        auto* c = static_cast<const ColorObject*>(color);
        if (c->space)
            a->items.push_back(retainStored(c->space));
    }
    return a;
}

CVArrayRef CVMeasurementCopyColorValuesForColorSpace(CVMeasurementRef measurement, CVStringRef space)
{
    auto* m = checked<MeasurementObject>(measurement);
    if (!m || !checked<StringObject>(space))
        return nullptr;
    const ColorObject* c = colorForSpace(m, space);
    if (!c) {
        setLastError(kCVErrorNotFound);
        return nullptr;
    }
    // A copy, so the caller's edits never alter the colour's stored values.
    return copyArray(static_cast<const ArrayObject*>(c->values));
}

CV_RECORD_KEYED_SETTER(MeasurementObject, CVMeasurementSetAttribute, attributes)
CV_RECORD_KEYED_GETTER(MeasurementObject, CVMeasurementGetAttribute, attributes)

// ---- Colours ----

CVTypeID CVMeasurementColorGetTypeID(void)
{
    return kCVTypeIDMeasurementColor;
}

CVMeasurementColorRef CVMeasurementColorCreate(CVStringRef colorSpace)
{
    // Unlike a measurement's mode, a colour space must be a non-null live string.
    if (!checked<StringObject>(colorSpace))
        return nullptr;
    return newColor(colorSpace);
}

CV_RECORD_GETTER(ColorObject, CVMeasurementColorGetColorSpace, space)

CVResult CVMeasurementColorSetValues(CVMeasurementColorRef color, CVArrayRef values)
{
    auto* c = checked<ColorObject>(color);
    if (!c)
        return CVGetLastError();
    auto* a = checked<ArrayObject>(values);
    if (!a)
        return CVGetLastError();
    // The caller's array is copied, so its later changes do not reach the colour. The copy is made
    // before the old values are released.
    CVArrayRef copy = copyArray(a);
    releaseStored(c->values);
    c->values = copy;
    return kCVSuccess;
}

CVResult CVMeasurementColorSetDoubleValues(CVMeasurementColorRef color, const double* values, size_t count)
{
    auto* c = checked<ColorObject>(color);
    if (!c)
        return CVGetLastError();
    // A null buffer is accepted only with a zero count, which stores an empty array.
    if (!values && count)
        return setLastError(kCVErrorNullReference);
    auto* a = static_cast<ArrayObject*>(const_cast<CVObject*>(makeArray()));
    for (size_t i = 0; i < count; ++i)
        a->items.push_back(CVStringCreateWithDouble(values[i]));
    releaseStored(c->values);
    c->values = a;
    return setLastError(kCVSuccess);
}

CV_RECORD_GETTER(ColorObject, CVMeasurementColorGetValues, values)

size_t CVMeasurementColorGetNumberOfValues(CVMeasurementColorRef color)
{
    auto* c = checked<ColorObject>(color);
    return c ? static_cast<const ArrayObject*>(c->values)->items.size() : 0;
}

double* CVMeasurementColorCopyDoubleValues(CVMeasurementColorRef color)
{
    auto* c = checked<ColorObject>(color);
    if (!c)
        return nullptr;
    auto& items = static_cast<const ArrayObject*>(c->values)->items;
    // An empty colour returns null while the last error stays at success. Callers tell this apart
    // from a failure through CVGetLastError.
    if (items.empty())
        return nullptr;
    // Allocated with malloc. The caller frees it, for example by passing its address to
    // CVRuntimeDeallocate.
    auto* buffer = static_cast<double*>(std::malloc(items.size() * sizeof(double)));
    if (!buffer) {
        setLastError(kCVErrorInvalidArgument);
        return nullptr;
    }
    for (size_t i = 0; i < items.size(); ++i)
        buffer[i] = items[i]->type == kCVTypeIDNumber ? CVNumberGetDouble(items[i]) : CVStringGetDoubleValue(items[i]);
    return buffer;
}

CV_RECORD_KEYED_SETTER(ColorObject, CVMeasurementColorSetAttribute, attributes)
CV_RECORD_KEYED_GETTER(ColorObject, CVMeasurementColorGetAttribute, attributes)
CV_RECORD_GETTER(ColorObject, CVMeasurementColorGetAttributes, attributes)

} // extern "C"
