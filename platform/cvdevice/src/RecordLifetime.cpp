// Destruction and equality of the record types.
#include "Records.h"

namespace cvd {
namespace {

void releaseAll(std::initializer_list<CVTypeRef> references)
{
    for (CVTypeRef ref : references)
        releaseStored(ref);
}

template <class T>
void releaseEach(const std::vector<T>& references)
{
    for (CVTypeRef ref : references)
        releaseStored(ref);
}

} // namespace

void destroyRecord(CVObject* object)
{
    switch (object->type) {
    case kCVTypeIDReceipt: {
        auto* r = static_cast<ReceiptObject*>(object);
        releaseStored(r->processText);
        delete r;
        break;
    }
    case kCVTypeIDDeviceCommand: {
        auto* c = static_cast<CommandObject*>(object);
        releaseAll({c->name, c->arguments, c->data, c->devicePath, c->deviceName, c->receipt});
        delete c;
        break;
    }
    case kCVTypeIDDeviceCommandResponse: {
        auto* r = static_cast<ResponseObject*>(object);
        releaseAll({r->command, r->message, r->data, r->measurements});
        delete r;
        break;
    }
    case kCVTypeIDMeasurementSet: {
        auto* s = static_cast<MeasurementSetObject*>(object);
        releaseEach(s->measurements);
        delete s;
        break;
    }
    case kCVTypeIDMeasurement: {
        auto* m = static_cast<MeasurementObject*>(object);
        releaseEach(m->colors);
        releaseAll({m->mode, m->attributes});
        delete m;
        break;
    }
    case kCVTypeIDMeasurementColor: {
        auto* c = static_cast<ColorObject*>(object);
        releaseAll({c->space, c->values, c->attributes});
        delete c;
        break;
    }
    case kCVTypeIDDevice: {
        auto* d = static_cast<DeviceObject*>(object);
        releaseAll(
            {d->name, d->path, d->serialNumber, d->mode, d->modes, d->attributes, d->lockHolder, d->serviceVersion});
        delete d;
        break;
    }
    default:
        break;
    }
}

bool equalRecords(const CVObject* a, const CVObject* b)
{
    if (a->type != kCVTypeIDReceipt)
        return false;
    auto* x = static_cast<const ReceiptObject*>(a);
    auto* y = static_cast<const ReceiptObject*>(b);
    if (x->fromSend != y->fromSend)
        return false;
    if (x->fromSend)
        return x->processID == y->processID && x->serial == y->serial;
    return x->label == y->label;
}

} // namespace cvd
