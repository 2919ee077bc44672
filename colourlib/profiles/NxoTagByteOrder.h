// Byte order of ICC tag data. Tags are kept in host order in memory; the
// converter turns the 16-bit and 32-bit fields of the types the library
// reads between file (big-endian) and host order. Bytes and texts stay as
// they are, and so does the body of any type not listed in the .cpp ('vcgt'
// among them: its readers convert it themselves).
//
// Counts inside the data are trusted only as far as the block reaches: no
// field that does not lie wholly inside the block is read or written. Counts
// are read in host order in both directions, so converting to host order and
// back gives the original bytes whatever the counts say.
#pragma once

#include <cstdint>

struct NxoProfileHeader;

// Converts one tag's data (direction: toHost 1 after reading, 0 before
// writing). Returns the size a 'curv' or 'para' element occupies (rounded
// up to a multiple of 4), 0 for other types. Does nothing on a big-endian
// host.
std::uint32_t nxoConvertTagData(std::uint8_t* data, std::uint32_t size, int toHost);
// The same with the swap decided by the caller (0: nothing runs), so that
// the big-endian behaviour can be tested on any host.
std::uint32_t nxoConvertTagDataSwap(std::uint8_t* data, std::uint32_t size, int toHost, int swap);
// Reads a 16-bit or 32-bit host-order number at a byte offset of a block,
// whatever its alignment.
std::uint16_t nxoPeek16(const std::uint8_t* data, std::uint32_t offset);
std::uint32_t nxoPeek32(const std::uint8_t* data, std::uint32_t offset);
void nxoPoke16(std::uint8_t* data, std::uint32_t offset, std::uint16_t value);
void nxoPoke32(std::uint8_t* data, std::uint32_t offset, std::uint32_t value);
// Reverses the byte order of the header's number fields (its own inverse).
void nxoConvertProfileHeader(NxoProfileHeader* header);
// Number of parameters of an ICC parametric curve of that function type (0
// for a type outside 0..4).
int nxoParaParamCount(int functionType);
