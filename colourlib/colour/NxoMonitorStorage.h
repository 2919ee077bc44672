// The process-wide storage behind the monitor list: the records, the count in
// use and whether the monitors were enumerated. Built before main with room
// for 5 records (see NxoLibraryState.cpp for the order of the library's
// process-wide objects).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NxoShortPoint {
    std::int16_t v;
    std::int16_t h;
};

// top, left, bottom, right as two points; built from left, top, right,
// bottom with each coordinate cut to its low 16 bits.
struct NxoShortRect {
    NxoShortPoint topLeft;
    NxoShortPoint bottomRight;

    static NxoShortRect fromEdges(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    std::int16_t top() const { return topLeft.v; }
    std::int16_t left() const { return topLeft.h; }
    std::int16_t bottom() const { return bottomRight.v; }
    std::int16_t right() const { return bottomRight.h; }
};

struct NxoMonitorRecord {
    NxoShortRect rect{};
    std::int32_t id = 0;      // the count when appended, so the record's index
    std::int32_t primary = 0; // 1 for the primary monitor
    std::string deviceName;   // empty when none was given
};

struct NxoMonitorStorage {
    static constexpr int growth = 5;

    std::vector<NxoMonitorRecord> records = std::vector<NxoMonitorRecord>(growth);
    std::int32_t count = 0;
    bool enumerated = false;
};

// The single instance.
NxoMonitorStorage& nxoMonitorStorage();
