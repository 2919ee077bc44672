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

CVStringRef CVReceiptGetProcessIdentifier(CVReceiptRef receipt)
{
    auto* r = checked<ReceiptObject>(receipt);
    return r ? r->processText : nullptr;
}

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

CVStringRef CVDeviceCommandGetCommandName(CVDeviceCommandRef command)
{
    auto* c = checked<CommandObject>(command);
    return c ? c->name : nullptr;
}

CVResult CVDeviceCommandSetArgument(CVDeviceCommandRef command, CVStringRef key, CVTypeRef value)
{
    auto* c = checked<CommandObject>(command);
    if (!c)
        return CVGetLastError();
    return setKeyedValue(c->arguments, key, value);
}

CVTypeRef CVDeviceCommandGetArgument(CVDeviceCommandRef command, CVStringRef key)
{
    auto* c = checked<CommandObject>(command);
    return c ? getKeyedValue(c->arguments, key) : nullptr;
}

#define CV_COMMAND_GETTER(type, function, field)                                                                       \
    type function(CVDeviceCommandRef command)                                                                          \
    {                                                                                                                  \
        auto* c = checked<CommandObject>(command);                                                                     \
        return c ? c->field : nullptr;                                                                                 \
    }
CV_COMMAND_GETTER(CVDictionaryRef, CVDeviceCommandGetArguments, arguments)
CV_COMMAND_GETTER(CVDataRef, CVDeviceCommandGetData, data)
CV_COMMAND_GETTER(CVStringRef, CVDeviceCommandGetDevicePath, devicePath)
CV_COMMAND_GETTER(CVStringRef, CVDeviceCommandGetDeviceName, deviceName)
CV_COMMAND_GETTER(CVReceiptRef, CVDeviceCommandGetReceipt, receipt)
#undef CV_COMMAND_GETTER

#define CV_COMMAND_SETTER(function, argumentType, field, fieldType)                                                    \
    CVResult function(CVDeviceCommandRef command, argumentType value)                                                  \
    {                                                                                                                  \
        auto* c = checked<CommandObject>(command);                                                                     \
        return c ? setTypedField<fieldType>(c->field, value) : CVGetLastError();                                       \
    }
CV_COMMAND_SETTER(CVDeviceCommandSetData, CVDataRef, data, DataObject)
CV_COMMAND_SETTER(CVDeviceCommandSetDevicePath, CVStringRef, devicePath, StringObject)
CV_COMMAND_SETTER(CVDeviceCommandSetDeviceName, CVStringRef, deviceName, StringObject)
#undef CV_COMMAND_SETTER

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

CVResult CVDeviceCommandResponseSetCode(CVDeviceCommandResponseRef response, int32_t code)
{
    auto* r = checked<ResponseObject>(response);
    if (!r)
        return CVGetLastError();
    r->code = code;
    return kCVSuccess;
}

int32_t CVDeviceCommandResponseGetCode(CVDeviceCommandResponseRef response)
{
    auto* r = checked<ResponseObject>(response);
    return r ? r->code : 0;
}

CVResult CVDeviceCommandResponseSetMessage(CVDeviceCommandResponseRef response, CVStringRef message)
{
    auto* r = checked<ResponseObject>(response);
    if (!r)
        return CVGetLastError();
    return setTypedField<StringObject>(r->message, message ? message : CVConstStringCreateWithCString(""));
}

CVStringRef CVDeviceCommandResponseGetMessage(CVDeviceCommandResponseRef response)
{
    auto* r = checked<ResponseObject>(response);
    return r ? r->message : nullptr;
}

CVResult CVDeviceCommandResponseSetData(CVDeviceCommandResponseRef response, CVDataRef data)
{
    auto* r = checked<ResponseObject>(response);
    return r ? setTypedField<DataObject>(r->data, data) : CVGetLastError();
}

CVDataRef CVDeviceCommandResponseGetData(CVDeviceCommandResponseRef response)
{
    auto* r = checked<ResponseObject>(response);
    return r ? r->data : nullptr;
}

CVResult CVDeviceCommandResponseSetMeasurementSet(CVDeviceCommandResponseRef response, CVMeasurementSetRef set)
{
    auto* r = checked<ResponseObject>(response);
    return r ? setTypedField<MeasurementSetObject>(r->measurements, set) : CVGetLastError();
}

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

CVDeviceCommandRef CVDeviceCommandResponseGetCommand(CVDeviceCommandResponseRef response)
{
    auto* r = checked<ResponseObject>(response);
    return r ? r->command : nullptr;
}

bool CVDeviceCommandResponseIsPosted(CVDeviceCommandResponseRef response)
{
    auto* r = checked<ResponseObject>(response);
    return r && r->posted.load();
}

} // extern "C"
