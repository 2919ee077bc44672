// Receipts, commands and responses.
#include "Records.h"

#include <cstring>

#include "RecordFields.h"
#include "cvdevice/CVCommand.h"
#include "cvdevice/CVKeys.h"
#include "cvdevice/CVValues.h"

namespace cvd {

ReceiptObject* newReceipt()
{
    auto* r = new ReceiptObject;
    registerObject(r, kCVTypeIDReceipt);
    return r;
}

CVReceiptRef makeSendReceipt(int64_t processID, uint64_t serial)
{
    ReceiptObject* r = newReceipt();
    r->fromSend = true;
    r->processID = processID;
    r->serial = serial;
    r->processText = makeString(std::to_string(processID));
    return r;
}

CommandObject* newCommand(CVStringRef name)
{
    auto* c = new CommandObject;
    c->name = retainStored(name);
    c->arguments = makeDictionary();
    registerObject(c, kCVTypeIDDeviceCommand);
    return c;
}

CVResult setKeyedValue(CVDictionaryRef dictionary, CVStringRef key, CVTypeRef value)
{
    auto* k = checked<StringObject>(key);
    if (!k)
        return CVGetLastError();
    auto* d = const_cast<DictionaryObject*>(static_cast<const DictionaryObject*>(dictionary));
    if (!value) {
        dictionaryRemove(d, k->text, k->length);
        return setLastError(kCVSuccess);
    }
    if (!checkedObject(value, kCVTypeIDInvalid))
        return CVGetLastError();
    dictionarySet(d, key, value);
    return setLastError(kCVSuccess);
}

CVTypeRef getKeyedValue(CVDictionaryRef dictionary, CVStringRef key)
{
    auto* k = checked<StringObject>(key);
    if (!k)
        return nullptr;
    CVTypeRef value = dictionaryGet(static_cast<const DictionaryObject*>(dictionary), k->text, k->length);
    if (!value)
        setLastError(kCVErrorNotFound);
    return value;
}

ResponseObject* newResponse()
{
    auto* r = new ResponseObject;
    registerObject(r, kCVTypeIDDeviceCommandResponse);
    return r;
}

} // namespace cvd

using namespace cvd;

namespace {

CommandObject* copyCommand(const CommandObject* source)
{
    CommandObject* c = newCommand(source->name);
    releaseStored(c->arguments);
    c->arguments = copyDictionary(static_cast<const DictionaryObject*>(source->arguments));
    c->data = retainStored(source->data);
    c->devicePath = retainStored(source->devicePath);
    c->deviceName = retainStored(source->deviceName);
    c->receipt = retainStored(source->receipt);
    return c;
}

} // namespace

extern "C" {

// ---- Receipts ----

CVTypeID CVReceiptGetTypeID(void)
{
    return kCVTypeIDReceipt;
}

CVReceiptRef CVReceiptCreate(CVStringRef label)
{
    if (label && !checked<StringObject>(label))
        return nullptr;
    ReceiptObject* r = newReceipt();
    r->label = stringText(label);
    r->processText = makeString("");
    setLastError(kCVSuccess);
    return r;
}

CV_RECORD_GETTER(ReceiptObject, CVReceiptGetProcessIdentifier, processText)

int64_t CVReceiptGetProcessID(CVReceiptRef receipt)
{
    auto* r = checked<ReceiptObject>(receipt);
    return r && r->fromSend ? r->processID : -1;
}

// ---- Commands ----

CVTypeID CVDeviceCommandGetTypeID(void)
{
    return kCVTypeIDDeviceCommand;
}

CVDeviceCommandRef CVDeviceCommandCreate(CVStringRef name)
{
    auto* n = checked<StringObject>(name);
    if (!n)
        return nullptr;
    if (n->length == 0) {
        setLastError(kCVErrorInvalidArgument);
        return nullptr;
    }
    return newCommand(name);
}

CVDeviceCommandRef CVDeviceCommandCreateCopy(CVDeviceCommandRef command)
{
    auto* c = checked<CommandObject>(command);
    return c ? copyCommand(c) : nullptr;
}

CV_RECORD_GETTER(CommandObject, CVDeviceCommandGetCommandName, name)
CV_RECORD_KEYED_SETTER(CommandObject, CVDeviceCommandSetArgument, arguments)
CV_RECORD_KEYED_GETTER(CommandObject, CVDeviceCommandGetArgument, arguments)
CV_RECORD_GETTER(CommandObject, CVDeviceCommandGetArguments, arguments)
CV_RECORD_GETTER(CommandObject, CVDeviceCommandGetData, data)
CV_RECORD_GETTER(CommandObject, CVDeviceCommandGetDevicePath, devicePath)
CV_RECORD_GETTER(CommandObject, CVDeviceCommandGetDeviceName, deviceName)
CV_RECORD_GETTER(CommandObject, CVDeviceCommandGetReceipt, receipt)
CV_RECORD_SETTER(CommandObject, DataObject, CVDeviceCommandSetData, data)
CV_RECORD_SETTER(CommandObject, StringObject, CVDeviceCommandSetDevicePath, devicePath)
CV_RECORD_SETTER(CommandObject, StringObject, CVDeviceCommandSetDeviceName, deviceName)

// ---- Responses ----

CVTypeID CVDeviceCommandResponseGetTypeID(void)
{
    return kCVTypeIDDeviceCommandResponse;
}

CVDeviceCommandResponseRef CVDeviceCommandResponseCreate(CVDeviceCommandRef command)
{
    auto* c = checked<CommandObject>(command);
    if (!c)
        return nullptr;
    ResponseObject* r = newResponse();
    r->command = copyCommand(c);
    r->message = CVConstStringCreateWithCString("");
    setLastError(kCVSuccess);
    return r;
}

CV_RECORD_VALUE_SETTER(ResponseObject, CVDeviceCommandResponseSetCode, code)
CV_RECORD_GETTER(ResponseObject, CVDeviceCommandResponseGetCode, code)

CVResult CVDeviceCommandResponseSetMessage(CVDeviceCommandResponseRef response, CVStringRef message)
{
    auto* r = checked<ResponseObject>(response);
    if (!r)
        return CVGetLastError();
    return setTypedField<StringObject>(r->message, message ? message : CVConstStringCreateWithCString(""));
}

CV_RECORD_GETTER(ResponseObject, CVDeviceCommandResponseGetMessage, message)
CV_RECORD_SETTER(ResponseObject, DataObject, CVDeviceCommandResponseSetData, data)
CV_RECORD_GETTER(ResponseObject, CVDeviceCommandResponseGetData, data)
CV_RECORD_SETTER(ResponseObject, MeasurementSetObject, CVDeviceCommandResponseSetMeasurementSet, measurements)

bool CVDeviceCommandResponseContainsMeasurementSet(CVDeviceCommandResponseRef response)
{
    auto* r = checked<ResponseObject>(response);
    return r && r->measurements;
}

CVMeasurementSetRef CVDeviceCommandResponseCopyMeasurementSet(CVDeviceCommandResponseRef response)
{
    auto* r = checked<ResponseObject>(response);
    return r ? retainStored(r->measurements) : nullptr;
}

CVDeviceCommandRef CVDeviceCommandResponseCopyCommand(CVDeviceCommandResponseRef response)
{
    auto* r = checked<ResponseObject>(response);
    return r ? copyCommand(static_cast<const CommandObject*>(r->command)) : nullptr;
}

CV_RECORD_GETTER(ResponseObject, CVDeviceCommandResponseGetCommand, command)

bool CVDeviceCommandResponseIsPosted(CVDeviceCommandResponseRef response)
{
    auto* r = checked<ResponseObject>(response);
    return r && r->posted.load();
}

} // extern "C"
