/*
 * This is the in-memory model of an ICC profile: a 128-byte header, a directory of up to
 * nxoMaxProfileTags entries in tags[], and data[] blocks loaded only when first needed.
 * nxoProfileStateInit must run before anything else. nxoProfileStateRead then fills the header and
 * directory from a source, and each access goes through nxoProfileStateLoad, which opens the
 * source again and reads one tag. Entries that name the same bytes share one data block, so
 * resizing, deleting and freeing all look for aliases before changing or freeing a pointer. The
 * modified flag is cleared after a successful read and set by every change.
 */
#include "profiles/NxoProfileCore.h"

#include "foundation/NxoByteOrder.h"
#include "foundation/NxoFile.h"
#include "foundation/NxoMemory.h"
#include "profiles/NxoTagByteOrder.h"

#include <cstring>

namespace {

// This is the header length. A file must be larger than this, and it is also the offset given to
// the first tag added to a freshly initialised state.
constexpr std::uint32_t headerSize = 128;
constexpr std::uint32_t acsp = nxoSig('a', 'c', 's', 'p');

// Reads exactly count bytes; a short read is an error of its own.
NxoErr readExactly(NxoStream* stream, std::size_t count, void* buffer)
{
    std::size_t done = 0;
    const NxoErr err = nxoStreamRead(stream, count, &done, buffer);
    if (err != nxoNoErr)
        return err;
    // A read that succeeds but returns fewer bytes than asked is reported as an error, so callers
    // never work on a partly filled buffer.
    return done == count ? nxoNoErr : nxoErrShortRead;
}

// This decodes file order whatever the host order is. For example, the bytes 00 00 02 10 give
// 0x210 = 528.
std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
           | (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// Checks the header and directory of an open stream and takes them over.
NxoErr readHeaderAndDirectory(NxoProfileState* state, NxoStream* stream)
{
    std::uint32_t fileSize = 0;
    NxoErr err = nxoStreamSize(stream, &fileSize);
    if (err != nxoNoErr)
        return err;
    if (fileSize <= headerSize)
        return nxoErrProfileTooSmall;
    // Four spare bytes after the header hold the directory's tag count, so it can be decoded with
    // the same helper as the header words.
    std::uint8_t raw[headerSize + 4];
    if ((err = readExactly(stream, headerSize, raw)) != nxoNoErr)
        return err;
    // The first header word is the size the profile declares, and it may not claim more bytes than
    // the file has.
    if (bigEndian32(raw) > fileSize)
        return nxoErrProfileTruncated;
    if (bigEndian32(raw + 36) != acsp)
        return nxoErrNotProfile;
    // The header is copied in file (big-endian) order and converted only on little-endian hosts,
    // where that order differs from the host's.
    std::memcpy(&state->header, raw, headerSize);
    if (nxoHostIsLittleEndian())
        nxoConvertProfileHeader(&state->header);

    // The directory must lie inside the file and fit the handle.
    if (fileSize < headerSize + 4)
        return nxoErrProfileOpen;
    if ((err = readExactly(stream, 4, raw + headerSize)) != nxoNoErr)
        return err;
    const std::uint32_t count = bigEndian32(raw + headerSize);
    // The directory needs 4 + 12 × count bytes after the header. The sum is taken in 64 bits so
    // that a huge count cannot wrap around and appear to fit.
    if (count > nxoMaxProfileTags || headerSize + 4 + 12 * static_cast<std::uint64_t>(count) > fileSize)
        return nxoErrProfileOpen;
    // This stack buffer has room for the largest allowed directory. The check above guarantees 12
    // * count never exceeds it.
    std::uint8_t directory[12 * nxoMaxProfileTags];
    if ((err = readExactly(stream, 12 * count, directory)) != nxoNoErr)
        return err;
    for (std::uint32_t i = 0; i < count; ++i) {
        NxoTagEntry entry{bigEndian32(directory + 12 * i), bigEndian32(directory + 12 * i + 4),
                          bigEndian32(directory + 12 * i + 8)};
        // The offset plus the size is taken in 64 bits. For example, offset 0xFFFFFFF0 with size
        // 0x20 would wrap to 0x10 in 32 bits, but here it gives 0x100000010, which exceeds
        // fileSize and is rejected.
        if (entry.size < 8 || static_cast<std::uint64_t>(entry.offset) + entry.size > fileSize)
            return nxoErrProfileOpen;
        state->tags[i] = entry;
    }
    // The count, sizes and flags are recorded only once every entry has passed its checks.
    // Clearing the modified flag makes a freshly read profile count as unchanged.
    state->tagCount = static_cast<std::int32_t>(count);
    state->declaredSize = state->header.size;
    state->fileSize = fileSize;
    state->flags &= ~nxoProfileFlagModified;
    return nxoNoErr;
}

void clearEntry(NxoProfileState* state, int i)
{
    // An entry is blanked with signature 0xFFFFFFFF, a zero offset and size, and no data block.
    state->tags[i] = NxoTagEntry{0xFFFFFFFFu, 0, 0};
    state->data[i] = nullptr;
}

} // namespace

NxoErr nxoProfileSourceOpen(const NxoProfileSource& source, int mode, NxoStream** stream)
{
    // When a wide specification is present it is used, and the narrow one is ignored.
    if (source.specW != nullptr)
        return nxoStreamOpenW(source.specW, mode, stream);
    return nxoStreamOpen(source.spec, mode, stream);
}

void nxoProfileStateInit(NxoProfileState* state, bool ownSpec)
{
    // The whole state is zeroed first, so tagCount is 0 and fileSize is 0. The modified flag is
    // then set, because a new state has never been saved.
    std::memset(state, 0, sizeof *state);
    nxoInitProfileHeader(&state->header);
    // New tags are appended at declaredSize, so the first tag added gets offset 128.
    state->declaredSize = headerSize;
    state->flags = nxoProfileFlagModified | (ownSpec ? nxoProfileFlagOwnSpec : 0u);
    // Every slot is blanked, not only the first tagCount, so that slots later appended by
    // nxoProfileStateSetSize start empty.
    for (int i = 0; i < nxoMaxProfileTags; ++i)
        clearEntry(state, i);
}

NxoErr nxoProfileStateRead(NxoProfileState* state, const NxoProfileSource& source)
{
    NxoStream* stream = nullptr;
    if (nxoProfileSourceOpen(source, nxoModeRead, &stream) != nxoNoErr)
        return nxoErrProfileOpen;
    const NxoErr err = readHeaderAndDirectory(state, stream);
    nxoStreamClose(stream);
    return err;
}

int nxoProfileStateShared(const NxoProfileState* state, int index)
{
    // This returns -1 for an index out of range or an entry not yet loaded; otherwise it gives the
    // first other entry holding the same block.
    if (index < 0 || index >= state->tagCount || state->data[index] == nullptr)
        return -1;
    for (int j = 0; j < state->tagCount; ++j) {
        if (j != index && state->data[j] == state->data[index])
            return j;
    }
    return -1;
}

void nxoProfileStateFree(NxoProfileState* state)
{
    for (int i = 0; i < state->tagCount; ++i) {
        std::uint8_t* block = state->data[i];
        if (block == nullptr)
            continue;
        // Every later entry aliasing this block is nulled before the block is freed. The outer
        // loop then skips those entries, so each block is freed once.
        for (int j = i; j < state->tagCount; ++j) {
            if (state->data[j] == block)
                state->data[j] = nullptr;
        }
        nxoFreePtr(block);
    }
}

int nxoProfileStateFind(const NxoProfileState* state, std::uint32_t signature)
{
    for (int i = 0; i < state->tagCount; ++i) {
        if (state->tags[i].signature == signature)
            return i;
    }
    return -1;
}

NxoErr nxoProfileStateLoad(NxoProfileState* state, const NxoProfileSource& source, int index)
{
    if (index < 0 || index >= state->tagCount)
        return nxoErrTagAbsent;
    // A tag already in memory is never read again. This also keeps in-memory edits and resizes
    // from being overwritten by file data.
    if (state->data[index] != nullptr)
        return nxoNoErr;
    const NxoTagEntry entry = state->tags[index];
    // Only entries read from a file are ever unloaded; they were checked
    // against it when it was opened.
    if (entry.size < 8 || static_cast<std::uint64_t>(entry.offset) + entry.size > state->fileSize)
        return nxoErrTagAbsent;
    auto* block = static_cast<std::uint8_t*>(nxoAllocPtr(entry.size));
    if (block == nullptr)
        return nxoErrNoMemory;
    NxoStream* stream = nullptr;
    // Each load opens the source by itself and closes it before returning. No stream stays open
    // between calls.
    NxoErr err = nxoProfileSourceOpen(source, nxoModeRead, &stream);
    if (err == nxoNoErr) {
        err = nxoStreamSeek(stream, entry.offset, 1);
        if (err == nxoNoErr)
            err = readExactly(stream, entry.size, block);
        nxoStreamClose(stream);
    }
    // On any open, seek or read failure the new block is freed, and data[index] stays null so a
    // later call can try again.
    if (err != nxoNoErr) {
        nxoFreePtr(block);
        return err;
    }
    nxoConvertTagData(block, entry.size, 1);
    // Entries naming the same bytes of the file share the block.
    for (int j = 0; j < state->tagCount; ++j) {
        // The block goes to this entry and to every entry not yet loaded that has the same offset
        // and size. Entries already loaded keep their own blocks.
        if (j == index
            || (state->data[j] == nullptr && state->tags[j].offset == entry.offset
                && state->tags[j].size == entry.size))
            state->data[j] = block;
    }
    return nxoNoErr;
}

NxoErr nxoProfileStateLoadAll(NxoProfileState* state, const NxoProfileSource& source)
{
    // Tags are loaded in directory order, and loading stops at the first failure; tags loaded
    // before it stay in memory.
    for (int i = 0; i < state->tagCount; ++i) {
        const NxoErr err = nxoProfileStateLoad(state, source, i);
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

NxoErr nxoProfileStateTag(NxoProfileState* state, const NxoProfileSource& source, std::uint32_t signature, int* index)
{
    const int i = nxoProfileStateFind(state, signature);
    if (i < 0)
        return nxoErrTagAbsent;
    const NxoErr err = nxoProfileStateLoad(state, source, i);
    // Running out of memory is passed on unchanged. Every other load failure, such as a bad range
    // or a failed read, is reported as the tag being absent.
    if (err == nxoErrNoMemory)
        return err;
    if (err != nxoNoErr)
        return nxoErrTagAbsent;
    *index = i;
    return nxoNoErr;
}

NxoErr nxoProfileStateSetSize(NxoProfileState* state, const NxoProfileSource& source, std::uint32_t signature,
                              std::uint32_t size)
{
    int i = nxoProfileStateFind(state, signature);
    if (i < 0) {
        // A full directory is reported as nxoErrNoMemory.
        if (state->tagCount >= nxoMaxProfileTags)
            return nxoErrNoMemory;
        i = state->tagCount++;
        // A new entry starts at offset declaredSize with size 0, and declaredSize grows by the
        // requested size. For example, with declaredSize 128, a 20-byte tag gets offset 128 and
        // the next tag gets offset 148.
        state->tags[i] = NxoTagEntry{signature, state->declaredSize, 0};
        state->data[i] = nullptr;
        state->declaredSize += size;
    } else {
        // An existing tag is loaded first, so that old is its real block and its aliases can be
        // found by pointer.
        const NxoErr err = nxoProfileStateLoad(state, source, i);
        if (err != nxoNoErr)
            return err;
    }
    std::uint8_t* old = state->data[i];
    // Only a loaded tag of exactly the requested size keeps its contents. Any other size gets a
    // new zero-filled block, and the old bytes are not carried over.
    if (old != nullptr && state->tags[i].size == size)
        return nxoNoErr;
    auto* block = static_cast<std::uint8_t*>(nxoAllocPtr(size));
    if (block == nullptr)
        return nxoErrNoMemory;
    std::memset(block, 0, size);
    // Every entry sharing the old block follows it to the new one.
    for (int j = 0; j < state->tagCount; ++j) {
        // For a new entry old is null, so only entry i gets the block. Otherwise every alias of
        // the old block is moved to the new one and given the new size.
        if (j == i || (old != nullptr && state->data[j] == old)) {
            state->data[j] = block;
            state->tags[j].size = size;
        }
    }
    nxoFreePtr(old);
    return nxoNoErr;
}

NxoErr nxoProfileStateReadBytes(NxoProfileState* state, const NxoProfileSource& source, std::uint32_t signature,
                                std::uint32_t offset, std::uint32_t* count, void* buffer)
{
    if (count == nullptr)
        return nxoErrNullHandle;
    int i = -1;
    const NxoErr err = nxoProfileStateTag(state, source, signature, &i);
    if (err != nxoNoErr)
        return err;
    const std::uint32_t size = state->tags[i].size;
    // The range test is written as count > size - offset so that offset + count cannot overflow.
    // For example, with size 20 and offset 8, a count of 12 passes and 13 fails. *count itself is
    // never changed here.
    if (offset >= size || *count > size - offset)
        return nxoErrTagRange;
    // A null buffer only checks that the range lies inside the tag.
    if (buffer != nullptr)
        std::memcpy(buffer, state->data[i] + offset, *count);
    return nxoNoErr;
}

NxoErr nxoProfileStateWriteBytes(NxoProfileState* state, const NxoProfileSource& source, std::uint32_t signature,
                                 std::uint32_t offset, std::uint32_t count, const void* bytes)
{
    // Null bytes is a successful no-op: the tag is not loaded and the modified flag is not set.
    if (bytes == nullptr)
        return nxoNoErr;
    int i = -1;
    const NxoErr err = nxoProfileStateTag(state, source, signature, &i);
    if (err != nxoNoErr)
        return err;
    const std::uint32_t size = state->tags[i].size;
    if (offset >= size || count > size - offset)
        return nxoErrTagRange;
    // memmove allows the source to lie inside the same tag block. Because blocks are shared, the
    // write is also seen by every alias of this tag.
    std::memmove(state->data[i] + offset, bytes, count);
    state->flags |= nxoProfileFlagModified;
    return nxoNoErr;
}

NxoErr nxoProfileStateReadTag(NxoProfileState* state, const NxoProfileSource& source, std::uint32_t signature,
                              std::uint32_t* count, void* buffer)
{
    int i = -1;
    const NxoErr err = nxoProfileStateTag(state, source, signature, &i);
    if (err != nxoNoErr)
        return err;
    const std::uint32_t size = state->tags[i].size;
    // With no buffer, the call only reports the tag's size through count.
    if (buffer == nullptr) {
        if (count != nullptr)
            *count = size;
        return nxoNoErr;
    }
    // A non-null count caps the copy and then reports how many bytes were copied. For example,
    // with a 20-byte tag and *count 8, 8 bytes are copied; with a null count, all 20 are copied.
    const std::uint32_t n = count != nullptr && *count < size ? *count : size;
    std::memcpy(buffer, state->data[i], n);
    if (count != nullptr)
        *count = n;
    return nxoNoErr;
}

NxoErr nxoProfileStateDelete(NxoProfileState* state, std::uint32_t signature)
{
    int i = nxoProfileStateFind(state, signature);
    if (i < 0)
        return nxoErrTagAbsent;
    // The search is repeated until no entry with this signature is left, so duplicate entries are
    // all removed.
    for (; i >= 0; i = nxoProfileStateFind(state, signature)) {
        // The block is freed only when no other entry shares it; otherwise the alias keeps it
        // alive.
        if (nxoProfileStateShared(state, i) < 0)
            nxoFreePtr(state->data[i]);
        const int last = state->tagCount - 1;
        // Later entries are shifted down one place. For example, removing index 1 of 5 moves
        // entries 2–4 to 1–3, blanks slot 4 and leaves tagCount at 4. declaredSize is not reduced.
        for (int j = i; j < last; ++j) {
            state->tags[j] = state->tags[j + 1];
            state->data[j] = state->data[j + 1];
        }
        clearEntry(state, last);
        state->tagCount = last;
        state->flags |= nxoProfileFlagModified;
    }
    return nxoNoErr;
}

std::uint32_t nxoProfileSpaceSignature(std::uint32_t signature)
{
    const auto c = static_cast<char>(signature & 0xFF);
    // 'MCH' followed by one hex digit becomes that digit followed by 'CLR'. For example, 'MCH5'
    // becomes '5CLR' and 'MCHA' becomes 'ACLR'. Any other signature, such as 'MCHG', is returned
    // unchanged.
    if ((signature & 0xFFFFFF00u) == (nxoSig('M', 'C', 'H', 0)) && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
        return nxoSig(c, 'C', 'L', 'R');
    return signature;
}
