// Small conversions used when profiles are shown or compared.
#pragma once

#include "colour/NxoSignatures.h"
#include "foundation/NxoFileSpec.h"

#include <cstddef>
#include <cstdint>

// The data colour space of the profile file's header; 0xFFFFFFFF (-1) when it
// cannot be opened or read.
std::uint32_t nxoProfileFileColorSpace(NxoFileSpec* spec);
// A path copied as a string, a memory-file descriptor as its record. 20003
// for null pointers.
NxoErr nxoCopyFileSpecCompact(const NxoFileSpec* source, NxoFileSpec* destination);
// Three (one) s15Fixed16 numbers as "%.2f %.2f %.2f" ("%.2f"), cut to
// size; the buffer is returned.
char* nxoFormatS15Triple(const std::int32_t* numbers, char* buffer, std::size_t size);
char* nxoFormatS15(std::int32_t number, char* buffer, std::size_t size);
// The four characters of a signature (5 bytes), one trailing blank dropped.
char* nxoProfileSignatureText(NxoSignature signature, char* buffer);
