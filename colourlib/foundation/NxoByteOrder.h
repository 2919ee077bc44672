// Byte order of the host and swaps for big-endian data (ICC profiles,
// Macintosh file information).
#pragma once

#include <cstdint>

// 1 on a host that stores the least significant byte first. Callers pass it
// as the swap flag when they read or write big-endian data.
int nxoHostIsLittleEndian();
void nxoSwap16InPlace(std::uint16_t* value);
void nxoSwap32InPlace(std::uint32_t* value);
std::uint16_t nxoSwap16If(std::uint16_t value, int flag);
std::uint32_t nxoSwap32If(std::uint32_t value, int flag);
