/*
 * Pulls the naming fields out of a base EDID block. After the size and fixed-header checks, it
 * builds the hardware id from the packed manufacturer letters and the product code. It then scans
 * the four 18-byte display descriptors for the monitor name and the serial number. A failed check
 * before the descriptors returns every field empty.
 */
#include "display_backend/edid.h"

#include "base/bytes.h"

#include <cstdio>

namespace vireon {

EdidIdentity parseEdid(const std::vector<uint8_t>& edid)
{
    static const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    EdidIdentity identity;
    if (edid.size() < 128)
        return identity;
    for (size_t i = 0; i < 8; ++i) {
        if (edid[i] != header[i])
            return identity;
    }
    // The maker is big-endian, the product code little-endian.
    hbase::ByteReader ids(edid.data() + 8, 4);
    uint16_t maker = 0, product = 0;
    ids.u16be(maker);
    ids.u16le(product);
    char letters[4];
    for (int i = 0; i < 3; ++i) {
        // Three 5-bit codes sit below the top bit, the first letter highest. Code 1 is A and code
        // 26 is Z, so codes 1, 2 and 3 give "ABC"; any other code rejects the block.
        const unsigned code = (maker >> (10 - 5 * i)) & 0x1F;
        if (code < 1 || code > 26)
            return identity;
        letters[i] = static_cast<char>('A' + code - 1);
    }
    letters[3] = '\0';
    char id[16];
    // The product code follows as four uppercase hex digits, so product 0x2417 after ABC gives
    // "ABC2417".
    std::snprintf(id, sizeof id, "%s%04X", letters, product);
    identity.hardwareId = id;

    // Display descriptors: 0xFC the monitor name, 0xFF the serial number.
    for (size_t offset = 54; offset + 18 <= 126; offset += 18) {
        if (edid[offset] != 0 || edid[offset + 1] != 0 || (edid[offset + 3] != 0xFC && edid[offset + 3] != 0xFF))
            continue;
        std::string text;
        // Text starts at byte 5 and ends at a newline or zero byte, so it holds at most 13
        // characters. Non-printing bytes become '?'.
        for (size_t i = offset + 5; i < offset + 18 && edid[i] != 0x0A && edid[i] != 0x00; ++i) {
            const uint8_t c = edid[i];
            text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        // The first descriptor of each kind wins; later ones are ignored.
        std::string& field = edid[offset + 3] == 0xFC ? identity.monitorName : identity.serialNumber;
        if (field.empty())
            field = text;
    }
    return identity;
}

} // namespace vireon
