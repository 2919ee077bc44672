// Laying out and writing a profile. The whole file is built in memory first
// (tag data converted on copies, so that the handle's host-order data never
// changes); a path is then written through a temporary file beside it and a
// rename, so that a failed write leaves the old file as it was.
#include "foundation/NxoByteOrder.h"
#include "foundation/NxoFile.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoStream.h"
#include "profiles/NxoProfile.h"
#include "profiles/NxoTagByteOrder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void putBigEndian32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Gives every entry its offset in the new file: shared blocks take the
// offset of their first entry, others follow each other on multiples of 4.
bool nxoLayoutProfile(NxoProfileState* state)
{
    std::uint64_t next = 128 + 4 + 12 * static_cast<std::uint64_t>(state->tagCount);
    for (int i = 0; i < state->tagCount; ++i) {
        int first = i;
        for (int j = 0; j < i; ++j) {
            if (state->data[j] == state->data[i]) {
                first = j;
                break;
            }
        }
        if (first != i) {
            state->tags[i].offset = state->tags[first].offset;
            state->tags[i].size = state->tags[first].size;
            continue;
        }
        state->tags[i].offset = static_cast<std::uint32_t>(next);
        next += (static_cast<std::uint64_t>(state->tags[i].size) + 3) & ~std::uint64_t{3};
        if (next > 0xFFFFFFFFu)
            return false;
    }
    state->declaredSize = static_cast<std::uint32_t>(next);
    state->header.size = state->declaredSize;
    return true;
}

// The file image of a laid-out profile.
void buildImage(const NxoProfileState& state, std::uint8_t* image)
{
    std::memset(image, 0, state.declaredSize);
    NxoProfileHeader header = state.header;
    // The old profile ID no longer describes the bytes written.
    std::memset(header.profileId, 0, sizeof header.profileId);
    if (nxoHostIsLittleEndian())
        nxoConvertProfileHeader(&header);
    std::memcpy(image, &header, sizeof header);
    putBigEndian32(image + 128, static_cast<std::uint32_t>(state.tagCount));
    for (int i = 0; i < state.tagCount; ++i) {
        std::uint8_t* entry = image + 132 + 12 * i;
        putBigEndian32(entry, state.tags[i].signature);
        putBigEndian32(entry + 4, state.tags[i].offset);
        putBigEndian32(entry + 8, state.tags[i].size);
        bool written = false;
        for (int j = 0; j < i && !written; ++j)
            written = state.data[j] == state.data[i];
        if (written || state.tags[i].size == 0)
            continue;
        std::uint8_t* at = image + state.tags[i].offset;
        std::memcpy(at, state.data[i], state.tags[i].size);
        nxoConvertTagData(at, state.tags[i].size, 0);
    }
}

NxoErr writeAll(int fd, const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? nxoErrnoToCode(errno) : nxoErrShortWrite;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return nxoNoErr;
}

// Writes a file by path: a temporary file in the same folder, synced, with
// the permissions of the file it replaces, renamed over it.
NxoErr writePathAtomically(const char* path, const std::uint8_t* bytes, std::size_t count)
{
    std::string temp(path);
    temp += ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return nxoErrProfileWrite;
    struct stat old {};
    const mode_t mode = ::stat(path, &old) == 0 ? (old.st_mode & 07777) : 0644;
    NxoErr err = ::fchmod(fd, mode) == 0 ? nxoNoErr : nxoErrnoToCode(errno);
    if (err == nxoNoErr)
        err = writeAll(fd, bytes, count);
    if (err == nxoNoErr && ::fsync(fd) != 0)
        err = nxoErrnoToCode(errno);
    if (::close(fd) != 0 && err == nxoNoErr)
        err = nxoErrnoToCode(errno);
    if (err == nxoNoErr && ::rename(temp.c_str(), path) != 0)
        err = nxoErrnoToCode(errno);
    if (err != nxoNoErr)
        ::unlink(temp.c_str());
    return err;
}

// A memory file never grows: one that is too small is refused before
// anything is written.
NxoErr writeMemoryFile(NxoFileSpec* spec, const std::uint8_t* bytes, std::size_t count)
{
    NxoStream* stream = nullptr;
    if (nxoStreamOpen(spec, nxoModeWrite, &stream) != nxoNoErr)
        return nxoErrProfileWrite;
    std::uint32_t room = 0;
    NxoErr err = nxoStreamSize(stream, &room);
    if (err == nxoNoErr && room < count)
        err = nxoErrProfileWrite;
    std::size_t done = 0;
    if (err == nxoNoErr)
        err = nxoStreamWrite(stream, count, &done, bytes);
    if (err == nxoNoErr && done != count)
        err = nxoErrShortWrite;
    nxoStreamClose(stream);
    return err;
}

} // namespace

NxoErr nxoWriteProfile(NxoProfile* profile, const NxoFileSpec* spec)
{
    if (profile == nullptr || spec == nullptr)
        return nxoErrNullHandle;
    // The target may be the profile's own file: everything is read first.
    if (nxoLoadAllProfileTags(profile) != nxoNoErr)
        return nxoErrProfileWrite;
    NxoProfileState& state = profile->state;
    if (!nxoLayoutProfile(&state))
        return nxoErrProfileWrite;
    auto* image = static_cast<std::uint8_t*>(nxoAllocPtr(state.declaredSize));
    if (image == nullptr)
        return nxoErrProfileWrite;
    buildImage(state, image);
    NxoFileSpec target;
    nxoFileSpecCopy(spec, &target);
    NxoErr err = nxoNoErr;
    if (nxoFileSpecIsMemFile(&target))
        err = writeMemoryFile(&target, image, state.declaredSize);
    else if (target.path[0] == '\0')
        err = nxoErrProfileWrite;
    else
        err = writePathAtomically(target.path, image, state.declaredSize);
    nxoFreePtr(image);
    return err;
}

NxoErr nxoSaveProfile(NxoProfile* profile)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    const std::uint32_t wanted = nxoProfileFlagOwnSpec | nxoProfileFlagModified;
    if ((profile->state.flags & wanted) != wanted)
        return nxoNoErr;
    const NxoErr err = nxoWriteProfile(profile, &profile->spec);
    if (err == nxoNoErr)
        profile->state.flags &= ~nxoProfileFlagModified;
    return err;
}
