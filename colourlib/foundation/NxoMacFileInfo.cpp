/*
 * Reads and rewrites Macintosh file information kept as extended attributes, each named stream
 * mapped to "user." plus the stream name. nxoSetMacFileType reads the whole information stream,
 * finds the four-character type of the old file-type code, overwrites those four bytes with the
 * type of the new code and writes the whole stream back. nxoCopyFileStream moves any named stream
 * byte for byte from one file to another. Allocation failures inside std::string and std::vector
 * are caught as std::bad_alloc and reported as 21002.
 */
#include "foundation/NxoMacFileInfo.h"

#include "foundation/NxoFileTypes.h"
#include "foundation/NxoFileTypeDetect.h"

#include <sys/xattr.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

std::string attributeName(const char* streamName)
{
    return std::string("user.") + streamName;
}

// The whole stream; false when it cannot be read.
bool readStream(const char* path, const std::string& name, std::vector<unsigned char>* data)
{
    // The first call, with a null buffer, only asks for the size. The second reads into a buffer
    // of that size and may return fewer bytes, hence the resize down afterwards. A negative result
    // from either call reads as failure.
    const ssize_t size = getxattr(path, name.c_str(), nullptr, 0);
    if (size < 0)
        return false;
    data->resize(static_cast<std::size_t>(size));
    const ssize_t got = getxattr(path, name.c_str(), data->data(), data->size());
    if (got < 0)
        return false;
    data->resize(static_cast<std::size_t>(got));
    return true;
}

bool writeStream(const char* path, const std::string& name, const std::vector<unsigned char>& data)
{
    return setxattr(path, name.c_str(), data.data(), data.size(), 0) == 0;
}

// Inverse of nxoFourCC: the most significant byte becomes the first character, so 0x4C616220 gives
// "Lab " followed by a NUL.
void fourChars(std::uint32_t code, char out[5])
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(code >> (24 - 8 * i));
    out[4] = '\0';
}

} // namespace

NxoErr nxoSetMacFileType(const char* path, int oldCode, int newCode)
{
    // A null path reports the stream error 3000, not 20003.
    if (path == nullptr)
        return nxoErrNamedStream;
    try {
        const std::string name = attributeName("AFP_AfpInfo");
        std::vector<unsigned char> data;
        if (!readStream(path, name, &data) || data.size() < 4)
            return nxoErrNamedStream;
        // Zero bytes must not stop the search for the type.
        std::vector<unsigned char> search(data);
        for (unsigned char& b : search) {
            if (b == 0)
                b = 1;
        }
        // Only element 0 of each pair, the Macintosh type, is used below.
        std::uint32_t oldInfo[2] = {};
        std::uint32_t newInfo[2] = {};
        if (nxoFileTypeInfo(oldCode, oldInfo, nullptr) != nxoNoErr
            || nxoFileTypeInfo(newCode, newInfo, nullptr) != nxoNoErr)
            return nxoErrNamedStream;
        char oldType[5];
        char newType[5];
        fourChars(oldInfo[0], oldType);
        fourChars(newInfo[0], newType);
        // The offset found in the altered copy is applied to the unaltered data, so zero bytes
        // elsewhere in the stream are written back unchanged.
        const long at = nxoFindBytes(search.data(), search.size(), oldType);
        if (at < 0)
            return nxoErrNamedStream;
        for (int i = 0; i < 4; ++i)
            data[static_cast<std::size_t>(at) + i] = static_cast<unsigned char>(newType[i]);
        // Only the four type bytes differ from what was read, and the whole stream is written
        // back.
        return writeStream(path, name, data) ? nxoNoErr : nxoErrNamedStream;
    } catch (const std::bad_alloc&) {
        return nxoErrNoMemory;
    }
}

NxoErr nxoCopyFileStream(const char* source, const char* destination, const char* streamName)
{
    if (source == nullptr || destination == nullptr || streamName == nullptr)
        return nxoErrBadArgument;
    try {
        const std::string name = attributeName(streamName);
        std::vector<unsigned char> data;
        // setxattr with flags 0 creates the attribute on destination or replaces an existing one.
        if (!readStream(source, name, &data) || !writeStream(destination, name, data))
            return nxoErrNamedStream;
        return nxoNoErr;
    } catch (const std::bad_alloc&) {
        return nxoErrNoMemory;
    }
}

NxoErr nxoCopyResourceFork(const char* source, const char* destination)
{
    return nxoCopyFileStream(source, destination, "AFP_Resource");
}
