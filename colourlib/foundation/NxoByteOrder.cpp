#include "foundation/NxoByteOrder.h"

#include <cstring>

int nxoHostIsLittleEndian()
{
    const std::uint32_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1 ? 1 : 0;
}

std::uint16_t nxoSwap16If(std::uint16_t value, int flag)
{
    return flag ? static_cast<std::uint16_t>((value >> 8) | (value << 8)) : value;
}

std::uint32_t nxoSwap32If(std::uint32_t value, int flag)
{
    if (!flag)
        return value;
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

void nxoSwap16InPlace(std::uint16_t* value)
{
    if (value != nullptr)
        *value = nxoSwap16If(*value, 1);
}

void nxoSwap32InPlace(std::uint32_t* value)
{
    if (value != nullptr)
        *value = nxoSwap32If(*value, 1);
}
