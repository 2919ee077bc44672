#include "ClientHarness.h"

#include <dlfcn.h>

namespace {

std::string text(CVTypeRef object)
{
    if (!object || CVGetTypeID(object) != kCVTypeIDString)
        return std::string();
    return CVStringGetCString(object);
}

} // namespace

std::string SeenStatus::attribute(const std::string& key) const
{
    for (const auto& [name, value] : attributes) {
        if (name == key)
            return value;
    }
    return "<absent>";
}

Client::Client(long long processIdentifier, std::string deviceName, std::string devicePath)
    : mCenter(CVDeviceCenterCreateWithProcessIdentifier(processIdentifier))
    , mName(std::move(deviceName))
    , mPath(std::move(devicePath))
{
    const CVStringRef name = CVStringCreateWithCString(mName.c_str());
    CVDeviceCenterRegisterCommandResponseObserver(mCenter, this, name, &Client::onResponse, true);
    CVDeviceCenterRegisterDeviceObserver(mCenter, this, name, &Client::onDevice);
    CVRelease(name);
}

Client::~Client()
{
    const CVStringRef name = CVStringCreateWithCString(mName.c_str());
    CVDeviceCenterUnregisterCommandResponseObserver(mCenter, this, name);
    CVDeviceCenterUnregisterDeviceObserver(mCenter, this, name);
    CVRelease(name);
    forget();
    CVRelease(mCenter);
}

void Client::forget()
{
    for (SeenResponse& response : mResponses) {
        if (response.data)
            CVRelease(response.data);
    }
    mResponses.clear();
    mStatuses.clear();
}

bool Client::send(const std::string& name, const std::vector<std::pair<std::string, std::string>>& arguments)
{
    const CVStringRef path = CVStringCreateWithCString(mPath.c_str());
    const CVDeviceRef device = CVDeviceCenterGetDeviceByPath(mCenter, path);
    CVRelease(path);
    if (!device)
        return false;
    const CVStringRef commandName = CVStringCreateWithCString(name.c_str());
    const CVDeviceCommandRef command = CVDeviceCommandCreate(commandName);
    CVRelease(commandName);
    for (const auto& [key, value] : arguments) {
        const CVStringRef k = CVStringCreateWithCString(key.c_str());
        const CVStringRef v = CVStringCreateWithCString(value.c_str());
        CVDeviceCommandSetArgument(command, k, v);
        CVRelease(k);
        CVRelease(v);
    }
    const CVReceiptRef receipt = CVDeviceSendCommand(device, command);
    CVRelease(command);
    if (!receipt)
        return false;
    CVRelease(receipt);
    return true;
}

std::vector<const SeenResponse*> Client::responsesTo(const std::string& command) const
{
    std::vector<const SeenResponse*> found;
    for (const SeenResponse& response : mResponses) {
        if (response.command == command)
            found.push_back(&response);
    }
    return found;
}

void Client::onResponse(void* context, CVDeviceCommandResponseRef response)
{
    auto* client = static_cast<Client*>(context);
    const CVDeviceCommandRef command = CVDeviceCommandResponseGetCommand(response);
    if (text(CVDeviceCommandGetDevicePath(command)) != client->mPath)
        return;
    SeenResponse seen;
    seen.command = text(CVDeviceCommandGetCommandName(command));
    seen.code = CVDeviceCommandResponseGetCode(response);
    seen.message = text(CVDeviceCommandResponseGetMessage(response));
    const CVStringRef source = CVStringCreateWithCString("source");
    seen.source = text(CVDeviceCommandGetArgument(command, source));
    CVRelease(source);
    seen.sender = CVReceiptGetProcessID(CVDeviceCommandGetReceipt(command));
    seen.hasMeasurementSet = CVDeviceCommandResponseContainsMeasurementSet(response);
    if (const CVDataRef data = CVDeviceCommandResponseGetData(response))
        seen.data = static_cast<CVDataRef>(CVRetain(data));
    client->mResponses.push_back(seen);
}

void Client::onDevice(void* context, CVDeviceRef device, int change)
{
    auto* client = static_cast<Client*>(context);
    if (change != kCVDeviceChangeUpdated || text(CVDeviceGetPath(device)) != client->mPath)
        return;
    SeenStatus seen;
    seen.lockHolder = text(CVDeviceGetLockHolder(device));
    seen.serviceVersion = text(CVDeviceGetServiceVersion(device));
    const CVDictionaryRef attributes = CVDeviceGetAttributes(device);
    for (size_t i = 0; i < CVDictionaryGetCount(attributes); ++i) {
        seen.attributes.emplace_back(text(CVDictionaryGetKeyAtIndex(attributes, i)),
                                     text(CVDictionaryGetObjectAtIndex(attributes, i)));
    }
    client->mStatuses.push_back(seen);
}

void pump(const std::vector<Client*>& clients)
{
    const CVDeviceCenterRef server = CVDeviceCenterGetDistributedCenter();
    for (int turn = 0; turn < 1000; ++turn) {
        int ran = CVDeviceCenterRunLoopOnce(server);
        for (Client* client : clients)
            ran += CVDeviceCenterRunLoopOnce(client->center());
        if (ran == 0)
            return;
    }
}

int startPluginInProcess(const std::string& modulePath, const std::string& hardwarePath)
{
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        module ? reinterpret_cast<int (*)(int, const wchar_t*[])>(dlsym(module, "DevicePluginEntry")) : nullptr;
    if (!entry)
        return -1;
    const std::wstring path(hardwarePath.begin(), hardwarePath.end());
    const std::wstring modulePathWide(modulePath.begin(), modulePath.end());
    const wchar_t* argv[] = {path.c_str(), modulePathWide.c_str(), L"-norunloop"};
    return entry(3, argv);
}

std::vector<std::pair<std::string, std::vector<std::string>>> decodeCommandTable(CVDataRef data)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> table;
    const CVTypeRef decoded = CVCoderCopyDecodedObjectFromData(data);
    if (!decoded)
        return table;
    if (CVGetTypeID(decoded) == kCVTypeIDDictionary) {
        for (size_t i = 0; i < CVDictionaryGetCount(decoded); ++i) {
            std::vector<std::string> arguments;
            const CVArrayRef list = CVDictionaryGetObjectAtIndex(decoded, i);
            for (size_t j = 0; j < CVArrayGetCount(list); ++j)
                arguments.push_back(text(CVArrayGetValueAtIndex(list, j)));
            table.emplace_back(text(CVDictionaryGetKeyAtIndex(decoded, i)), arguments);
        }
    }
    CVRelease(decoded);
    return table;
}
