// The video-card gamma tag 'vcgt': a display's calibration curves inside its
// profile, exchanged with the monitor's video LUT (colour/NxoVideoLut.h).
//
// The tag's body is big-endian in memory too (the handle keeps this type's
// body as written):
//   0 'vcgt', 4 reserved, 8 gamma type (32-bit, 0 = table), 12 channels (3),
//   14 entries per channel (256), 16 entry size (2; 1 is read as the high
//   byte), 18 the table (red, then green, then blue), then 30 zero bytes.
// Written from a LUT of 256 entries it is 1584 bytes long.
#pragma once

#include "colour/NxoVideoLut.h"
#include "profiles/NxoProfile.h"

#include <cstdint>

constexpr std::uint32_t nxoVcgtSignature = nxoSig('v', 'c', 'g', 't');
// Bytes of the body (from byte 8) written for n entries per channel.
constexpr std::uint32_t nxoVcgtBodySize(std::uint32_t n)
{
    return 6 * n + 40;
}

// A 'vcgt' tag of n + 8 bytes with the payload from byte 8. Nothing (0) for
// a null handle; 20003 for a null payload.
NxoErr nxoSetProfileVcgtData(NxoProfile* profile, std::uint32_t n, const void* payload);
// The body of a table tag for the LUT into body (nxoVcgtBodySize of the
// LUT's count bytes). 20003 for null pointers or a size that does not fit.
NxoErr nxoEncodeVcgtBody(const NxoVideoLut* lut, std::uint8_t* body, std::uint32_t size);
// A whole 'vcgt' tag as the handle holds it into the LUT, every count
// checked against the tag's size first: 20005 for another type, a gamma
// type other than 0, an entry size other than 1 or 2, other than 3 channels
// or the LUT's entry count, or a table that runs past the tag; the LUT is
// then untouched. 20003 for null pointers.
NxoErr nxoDecodeVcgt(const std::uint8_t* tag, std::uint32_t size, NxoVideoLut* lut);

// The monitor's current ramp as the profile's 'vcgt': 21002 when memory is
// short, the monitor's read error as it comes.
NxoErr nxoSetProfileVcgtFromMonitor(NxoProfile* profile, int monitor);
// The profile's 'vcgt' into the monitor: 20003 for a null handle, 5005
// without the tag, the codes of nxoDecodeVcgt (the monitor untouched),
// 21002, or the monitor's result.
NxoErr nxoLoadProfileVcgtToMonitor(NxoProfile* profile, int monitor);
NxoErr nxoLoadProfileVcgtToMonitorW(NxoProfileW* profile, int monitor);
