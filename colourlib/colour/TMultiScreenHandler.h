// The numbered list of the computer's monitors. The monitor index used by the
// library's gamma-ramp functions is a position in this list. The list is
// process-wide: the first handler constructed in the process enumerates the
// monitors (in the order of the display enumeration the engine uses, with its
// names), and every later handler reads the same list. Monitors attached,
// removed or rearranged later are not seen until the process starts again.
#pragma once

#include "colour/NxoLongRect.h"
#include "colour/NxoMonitorStorage.h"

#include <cstdint>
#include <string>

class NxoString;
struct NxoMonitorContext;

class TMultiScreenHandler {
public:
    // "Not found" of the index searches: never a valid index.
    static constexpr int notFound = -1;

    TMultiScreenHandler();
    virtual ~TMultiScreenHandler() = default;

    static int monitorCount();
    // All four values 0 outside the list.
    NxoShortRect monitorRect(int index) const;
    // 0 outside the list.
    std::int32_t monitorId(int index) const;
    static std::int32_t isPrimary(int index);
    // Index of the first record with exactly that name; -1 when none matches
    // or the text is null.
    int indexOfDeviceName(const char* name) const;
    int indexOfDeviceName(const NxoString& name) const;
    // Index of the first record with that id; -1 when none.
    int indexOfMonitorId(std::int32_t id) const;
    // Copies the name with its NUL and returns 1 when the name is not empty,
    // buffer is not null and size exceeds the name's length; else 0 and the
    // buffer is left alone.
    int deviceName(int index, char* buffer, int size) const;
    NxoString deviceNameString(int index) const;
    static std::string deviceNameStd(int index);
    // A new context for the monitor's gamma ramp, null outside the list; free
    // it with nxoDeleteMonitorContext.
    NxoMonitorContext* createDC(int index) const;

    // Appends a record; part of the enumeration.
    static void addMonitor(std::int32_t id, const NxoShortRect& rect, std::int32_t primary, const char* name);

private:
    static const NxoMonitorRecord* record(int index);
    static int monitorEnumProc(struct NxoMonitorTag* monitor, void* deviceContext, NxoLongRect* rect,
                               std::intptr_t data);
};
