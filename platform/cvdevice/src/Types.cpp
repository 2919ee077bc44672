// Destruction and equality dispatch over every framework type.
#include "Object.h"
#include "Records.h"
#include "Values.h"

namespace cvd {

void destroyObject(CVObject* object)
{
    if (object->type <= kCVTypeIDData)
        destroyValue(object);
    else if (object->type <= kCVTypeIDMeasurementColor)
        destroyRecord(object);
    else
        destroyService(object);
}

void destroyService(CVObject* object)
{
    delete static_cast<ServiceObject*>(object);
}

bool equalObjects(const CVObject* a, const CVObject* b)
{
    if (a->type <= kCVTypeIDData)
        return equalValues(a, b);
    return equalRecords(a, b);
}

} // namespace cvd
