// A stream reads and writes a disk file or a memory file alike. A memory
// stream works on a copy of the caller's memory-file record with its own
// position; it never grows the data, and seeks outside 0..size are refused.
#pragma once

#include "foundation/NxoFileSpec.h"

struct NxoStream {
    NxoMemFile record;
};

// 21002 when the record cannot be had; a memory-file spec receives the mode
// in its own mode field; a path is opened with nxoFileOpen. On failure no
// stream is returned (*stream is null).
NxoErr nxoStreamOpen(NxoFileSpec* spec, int mode, NxoStream** stream);
NxoErr nxoStreamOpenW(NxoFileSpecW* spec, int mode, NxoStream** stream);
void nxoStreamClose(NxoStream* stream);
int nxoStreamIsDiskFile(const NxoStream* stream);

// Memory: 20211 for a stream opened for writing only (mode 2); reads what is
// left and returns 3003 when that is less than count.
NxoErr nxoStreamRead(NxoStream* stream, std::size_t count, std::size_t* done, void* buffer);
// Memory: 20211 for a stream opened for reading only (mode 1); 3004 and
// nothing written when count does not fit after the position.
NxoErr nxoStreamWrite(NxoStream* stream, std::size_t count, std::size_t* done, const void* data);
// Memory: 3002 for a position outside 0..size.
NxoErr nxoStreamSeek(NxoStream* stream, std::int64_t offset, int fromStart);
NxoErr nxoStreamSize(NxoStream* stream, std::uint32_t* size);
NxoErr nxoStreamTell(NxoStream* stream, std::int64_t* position);

// A stream opened from a UTF-16 specification (nxoStreamOpenW) is the same
// kind of stream: its twins are the same operations.
inline NxoErr nxoStreamReadW(NxoStream* stream, std::size_t count, std::size_t* done, void* buffer)
{
    return nxoStreamRead(stream, count, done, buffer);
}
inline NxoErr nxoStreamSeekW(NxoStream* stream, std::int64_t offset, int fromStart)
{
    return nxoStreamSeek(stream, offset, fromStart);
}
inline NxoErr nxoStreamSizeW(NxoStream* stream, std::uint32_t* size)
{
    return nxoStreamSize(stream, size);
}
inline void nxoStreamCloseW(NxoStream* stream)
{
    nxoStreamClose(stream);
}
