#include "colour/TMultiScreenHandler.h"

#include "colour/NxoColorSystemBinding.h"
#include "colour/NxoMonitorContext.h"
#include "foundation/NxoString.h"

#include <cstring>
#include <new>

NxoShortRect NxoShortRect::fromEdges(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    const auto cut = [](std::int32_t value) { return static_cast<std::int16_t>(value); };
    return NxoShortRect{{cut(top), cut(left)}, {cut(bottom), cut(right)}};
}

TMultiScreenHandler::TMultiScreenHandler()
{
    NxoMonitorStorage& storage = nxoMonitorStorage();
    if (storage.enumerated)
        return;
    nxoEnumDisplayMonitors(nullptr, nullptr, monitorEnumProc, reinterpret_cast<std::intptr_t>(this));
    storage.enumerated = true;
}

int TMultiScreenHandler::monitorEnumProc(NxoMonitorTag* monitor, void*, NxoLongRect*, std::intptr_t data)
{
    if (!data)
        return 1;
    NxoMonitorInfo info{};
    info.size = sizeof info;
    if (!nxoGetMonitorInfoA(monitor, &info))
        return 0;
    const NxoShortRect rect =
        NxoShortRect::fromEdges(info.monitor.left, info.monitor.top, info.monitor.right, info.monitor.bottom);
    addMonitor(nxoMonitorStorage().count, rect, (info.flags & nxoMonitorInfoPrimary) ? 1 : 0, info.deviceName);
    return 1;
}

void TMultiScreenHandler::addMonitor(std::int32_t id, const NxoShortRect& rect, std::int32_t primary, const char* name)
{
    NxoMonitorStorage& storage = nxoMonitorStorage();
    try {
        if (static_cast<std::size_t>(storage.count) >= storage.records.size())
            storage.records.resize(storage.records.size() + NxoMonitorStorage::growth);
        NxoMonitorRecord& added = storage.records[static_cast<std::size_t>(storage.count)];
        added.rect = rect;
        added.id = id;
        added.primary = primary;
        added.deviceName = name ? name : "";
    } catch (const std::bad_alloc&) {
        return; // the monitor stays unlisted
    }
    ++storage.count;
}

const NxoMonitorRecord* TMultiScreenHandler::record(int index)
{
    const NxoMonitorStorage& storage = nxoMonitorStorage();
    if (index < 0 || index >= storage.count)
        return nullptr;
    return &storage.records[static_cast<std::size_t>(index)];
}

int TMultiScreenHandler::monitorCount()
{
    return nxoMonitorStorage().count;
}

NxoShortRect TMultiScreenHandler::monitorRect(int index) const
{
    const NxoMonitorRecord* found = record(index);
    return found ? found->rect : NxoShortRect{};
}

std::int32_t TMultiScreenHandler::monitorId(int index) const
{
    const NxoMonitorRecord* found = record(index);
    return found ? found->id : 0;
}

std::int32_t TMultiScreenHandler::isPrimary(int index)
{
    const NxoMonitorRecord* found = record(index);
    return found ? found->primary : 0;
}

int TMultiScreenHandler::indexOfDeviceName(const char* name) const
{
    if (!name)
        return notFound;
    for (int i = 0; i < monitorCount(); ++i)
        if (record(i)->deviceName == name)
            return i;
    return notFound;
}

int TMultiScreenHandler::indexOfDeviceName(const NxoString& name) const
{
    // Same length and the same bytes, so an embedded NUL cannot match early.
    for (int i = 0; i < monitorCount(); ++i) {
        const std::string& candidate = record(i)->deviceName;
        if (candidate.size() == name.length() && std::memcmp(candidate.data(), name.c_str(), candidate.size()) == 0)
            return i;
    }
    return notFound;
}

int TMultiScreenHandler::indexOfMonitorId(std::int32_t id) const
{
    for (int i = 0; i < monitorCount(); ++i)
        if (record(i)->id == id)
            return i;
    return notFound;
}

int TMultiScreenHandler::deviceName(int index, char* buffer, int size) const
{
    const std::string name = deviceNameStd(index);
    if (name.empty() || !buffer || size <= 0 || static_cast<std::size_t>(size) <= name.size())
        return 0;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 1;
}

NxoString TMultiScreenHandler::deviceNameString(int index) const
{
    return NxoString(deviceNameStd(index).c_str());
}

std::string TMultiScreenHandler::deviceNameStd(int index)
{
    const NxoMonitorRecord* found = record(index);
    return found ? found->deviceName : std::string();
}

NxoMonitorContext* TMultiScreenHandler::createDC(int index) const
{
    const NxoMonitorRecord* found = record(index);
    if (!found)
        return nullptr;
    return new (std::nothrow) NxoMonitorContext{index, found->deviceName};
}
