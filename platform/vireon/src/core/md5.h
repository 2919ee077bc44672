// MD5 (RFC 1321) as lower-case hex: the checksum the desktop's colour daemon
// names EDIDs and profiles by. Not for anything that needs a secure hash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vireon {

std::array<uint8_t, 16> md5Digest(const uint8_t* data, size_t size);
std::string md5Hex(const uint8_t* data, size_t size);

} // namespace vireon
