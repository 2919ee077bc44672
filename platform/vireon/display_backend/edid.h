// The few EDID fields that name a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vireon {

struct EdidIdentity {
    std::string monitorName;  // descriptor 0xFC; empty when absent
    std::string hardwareId;   // manufacturer letters and product code ("LVN2417"); empty when unreadable
    std::string serialNumber; // descriptor 0xFF; empty when absent
};

// Reads a base EDID block (128 bytes or more); an invalid block gives empty fields.
EdidIdentity parseEdid(const std::vector<uint8_t>& edid);

} // namespace vireon
