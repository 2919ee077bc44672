// Four-character codes (file types, creators, ICC and colour-space
// signatures) as 32-bit numbers, first character most significant:
// nxoFourCC("Lab ") is 0x4C616220.
#pragma once

#include <cstdint>

constexpr std::uint32_t nxoFourCC(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16)
           | (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}
