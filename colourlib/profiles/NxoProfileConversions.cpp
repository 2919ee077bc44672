/*
 * These helpers turn profile data into things that can be shown or stored. One opens a profile
 * file only long enough to read its header's colour space and frees it before returning. Another
 * copies a file specification either as a path string or as a memory record, and the rest print
 * s15Fixed16 numbers with two decimals or give a signature's text.
 */
#include "profiles/NxoProfileConversions.h"

#include "foundation/numerics/NxoFixed.h"
#include "profiles/NxoProfile.h"

#include <cstdio>
#include <cstring>

std::uint32_t nxoProfileFileColorSpace(NxoFileSpec* spec)
{
    NxoProfile* profile = nullptr;
    if (spec == nullptr || nxoOpenProfile(&profile, spec) != nxoNoErr)
        return 0xFFFFFFFFu;
    const std::uint32_t space = profile->state.header.colorSpace;
    nxoFreeProfile(profile);
    return space;
}

NxoErr nxoCopyFileSpecCompact(const NxoFileSpec* source, NxoFileSpec* destination)
{
    if (source == nullptr || destination == nullptr)
        return nxoErrBadArgument;
    if (nxoFileSpecIsPath(source)) {
        // At most sizeof path - 1 characters are copied and a terminator is always written, so the
        // destination ends in '\0' even when the source path fills its whole array.
        const std::size_t n = strnlen(source->path, sizeof source->path - 1);
        std::memcpy(destination->path, source->path, n);
        destination->path[n] = '\0';
    } else {
        std::memcpy(&destination->mem, &source->mem, sizeof source->mem);
    }
    return nxoNoErr;
}

char* nxoFormatS15Triple(const std::int32_t* numbers, char* buffer, std::size_t size)
{
    if (buffer != nullptr && size > 0)
        std::snprintf(buffer, size, "%.2f %.2f %.2f", nxoS15Fixed16ToDouble(numbers[0]),
                      nxoS15Fixed16ToDouble(numbers[1]), nxoS15Fixed16ToDouble(numbers[2]));
    return buffer;
}

char* nxoFormatS15(std::int32_t number, char* buffer, std::size_t size)
{
    if (buffer != nullptr && size > 0)
        std::snprintf(buffer, size, "%.2f", nxoS15Fixed16ToDouble(number));
    return buffer;
}

char* nxoProfileSignatureText(NxoSignature signature, char* buffer)
{
    return nxoSignatureToString(signature, buffer);
}
