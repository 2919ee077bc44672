/*
 * Puts the public profile handle API over a shared NxoProfileState core, in two twins that differ
 * only in the kind of file specification they carry. Each public function checks its handle and
 * out-pointers, then forwards to an nxoProfileState routine, passing a NxoProfileSource built by
 * sourceOf so the core knows which specification to read tag data from. Opening is creation
 * followed by nxoProfileStateRead, and a failed read frees the half-built handle. Header queries
 * and edits work on the in-memory header copy, and edits set nxoProfileFlagModified. Tag copies
 * and bodies work on the loaded data blocks the handle owns.
 */
#include "profiles/NxoProfile.h"

#include "foundation/NxoByteOrder.h"
#include "foundation/NxoFile.h"
#include "foundation/NxoMemory.h"
#include "profiles/NxoProfileCore.h"
#include "profiles/NxoTagByteOrder.h"

#include <cstring>
#include <ctime>

namespace {

// Only one of the two pointers is set, which tells the core which specification kind this handle
// holds; the W overload below sets the other.
NxoProfileSource sourceOf(NxoProfile* profile)
{
    return NxoProfileSource{&profile->spec, nullptr};
}

NxoProfileSource sourceOf(NxoProfileW* profile)
{
    return NxoProfileSource{nullptr, &profile->spec};
}

// Shared by both creation twins, each of which supplies its own specification copier; the caller
// must free the result with the matching free function.
template <typename Profile, typename Spec>
NxoErr newProfile(Profile** profile, const Spec* spec, void (*copy)(const Spec*, Spec*))
{
    if (profile == nullptr)
        return nxoErrBadArgument;
    *profile = static_cast<Profile*>(nxoAllocPtr(sizeof(Profile)));
    if (*profile == nullptr)
        return nxoErrNoMemory;
    // Zeroed before the state is initialised, so the specification stays all zero when none is
    // given and any field the initialiser leaves alone starts at zero.
    std::memset(*profile, 0, sizeof(Profile));
    // The initialiser is told whether a specification was supplied.
    nxoProfileStateInit(&(*profile)->state, spec != nullptr);
    if (spec != nullptr)
        copy(spec, &(*profile)->spec);
    return nxoNoErr;
}

// Shared by both opening twins; the caller gets either a fully read handle or null.
template <typename Profile, typename Spec>
NxoErr openProfile(Profile** profile, Spec* spec, NxoErr (*create)(Profile**, const Spec*), void (*release)(Profile*))
{
    if (profile == nullptr || spec == nullptr)
        return nxoErrBadArgument;
    *profile = nullptr;
    Profile* made = nullptr;
    // Any creation failure, including running out of memory, is reported as nxoErrProfileOpen
    // rather than the creation error itself.
    if (create(&made, spec) != nxoNoErr)
        return nxoErrProfileOpen;
    // Reads the header and directory through the fresh handle's own copy of the specification.
    const NxoErr err = nxoProfileStateRead(&made->state, sourceOf(made));
    if (err != nxoNoErr) {
        // The half-built handle is released here, so on failure the caller has nothing to free and
        // *profile is still null.
        release(made);
        return err;
    }
    *profile = made;
    return nxoNoErr;
}

} // namespace

// Everything not set below stays zero, including size, flags, intent and the profile ID. The
// version 0x02000000 reads back as 2.0 through nxoProfileVersionNumber: 2 from the top byte, 0
// from the next four bits.
void nxoInitProfileHeader(NxoProfileHeader* header)
{
    std::memset(header, 0, sizeof *header);
    header->cmm = 0xFFFFFFFFu;
    header->version = 0x02000000u;
    header->deviceClass = 0xFFFFFFFFu;
    header->colorSpace = 0xFFFFFFFFu;
    header->pcs = 0xFFFFFFFFu;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // POSIX gmtime_r fills utc with the current time in UTC.
    gmtime_r(&now, &utc);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; a tm_mon of 0 is stored as
    // month 1.
    header->dateTime[0] = static_cast<std::uint16_t>(utc.tm_year + 1900);
    header->dateTime[1] = static_cast<std::uint16_t>(utc.tm_mon + 1);
    header->dateTime[2] = static_cast<std::uint16_t>(utc.tm_mday);
    header->dateTime[3] = static_cast<std::uint16_t>(utc.tm_hour);
    header->dateTime[4] = static_cast<std::uint16_t>(utc.tm_min);
    header->dateTime[5] = static_cast<std::uint16_t>(utc.tm_sec);
    header->magic = nxoSig('a', 'c', 's', 'p');
    header->platform = 0xFFFFFFFFu;
    header->illuminant[0] = 0x0000F6D6;
    header->illuminant[1] = 0x00010000;
    header->illuminant[2] = 0x0000D32D;
    header->creator = nxoSig('N', 'E', 'X', 'O');
}

NxoErr nxoNewProfile(NxoProfile** profile, const NxoFileSpec* spec)
{
    return newProfile(profile, spec, nxoFileSpecCopy);
}

NxoErr nxoNewProfileW(NxoProfileW** profile, const NxoFileSpecW* spec)
{
    return newProfile(profile, spec, nxoFileSpecCopyW);
}

NxoErr nxoOpenProfile(NxoProfile** profile, NxoFileSpec* spec)
{
    return openProfile(profile, spec, nxoNewProfile, nxoFreeProfile);
}

NxoErr nxoOpenProfileW(NxoProfileW** profile, NxoFileSpecW* spec)
{
    return openProfile(profile, spec, nxoNewProfileW, nxoFreeProfileW);
}

void nxoFreeProfile(NxoProfile* profile)
{
    if (profile == nullptr)
        return;
    nxoProfileStateFree(&profile->state);
    nxoFreePtr(profile);
}

void nxoFreeProfileW(NxoProfileW* profile)
{
    if (profile == nullptr)
        return;
    nxoProfileStateFree(&profile->state);
    nxoFreePtr(profile);
}

int nxoFindProfileTag(const NxoProfile* profile, std::uint32_t signature)
{
    // -1 covers both a null handle and an absent tag.
    return profile == nullptr ? -1 : nxoProfileStateFind(&profile->state, signature);
}

int nxoFindProfileTagW(const NxoProfileW* profile, std::uint32_t signature)
{
    return profile == nullptr ? -1 : nxoProfileStateFind(&profile->state, signature);
}

NxoErr nxoProfileHasTag(const NxoProfile* profile, std::uint32_t signature, int* present)
{
    if (profile == nullptr || present == nullptr)
        return nxoErrNullHandle;
    *present = nxoProfileStateFind(&profile->state, signature) >= 0 ? 1 : 0;
    return nxoNoErr;
}

NxoErr nxoProfileHasTagW(const NxoProfileW* profile, std::uint32_t signature, int* present)
{
    if (profile == nullptr || present == nullptr)
        return nxoErrNullHandle;
    *present = nxoProfileStateFind(&profile->state, signature) >= 0 ? 1 : 0;
    return nxoNoErr;
}

NxoErr nxoProfileTagCount(const NxoProfile* profile, std::int32_t* count)
{
    if (profile == nullptr || count == nullptr)
        return nxoErrNullHandle;
    *count = profile->state.tagCount;
    return nxoNoErr;
}

NxoErr nxoProfileTagCountW(const NxoProfileW* profile, std::int32_t* count)
{
    if (profile == nullptr || count == nullptr)
        return nxoErrNullHandle;
    *count = profile->state.tagCount;
    return nxoNoErr;
}

std::uint32_t nxoProfileTagSignature(const NxoProfile* profile, int index)
{
    // Both a null handle and an index outside 0..tagCount-1 give 0.
    if (profile == nullptr || index < 0 || index >= profile->state.tagCount)
        return 0;
    return profile->state.tags[index].signature;
}

std::uint32_t nxoProfileTagSize(const NxoProfile* profile, std::uint32_t signature)
{
    const int i = nxoFindProfileTag(profile, signature);
    // 0 for an absent tag, so a caller cannot tell absence from a zero-size entry by this value
    // alone.
    return i < 0 ? 0 : profile->state.tags[i].size;
}

std::uint32_t nxoProfileTagSizeW(const NxoProfileW* profile, std::uint32_t signature)
{
    const int i = nxoFindProfileTagW(profile, signature);
    return i < 0 ? 0 : profile->state.tags[i].size;
}

std::uint32_t nxoProfileTagOffset(const NxoProfile* profile, std::uint32_t signature)
{
    const int i = nxoFindProfileTag(profile, signature);
    return i < 0 ? 0 : profile->state.tags[i].offset;
}

namespace {

// Fetches the first four bytes of the tag at offset 0 through the core, which reads from the file
// as needed; the type is left as the core returns it.
template <typename Profile>
NxoErr tagType(Profile* profile, std::uint32_t signature, std::uint32_t* type)
{
    if (profile == nullptr || type == nullptr)
        return nxoErrNullHandle;
    std::uint32_t count = 4;
    return nxoProfileStateReadBytes(&profile->state, sourceOf(profile), signature, 0, &count, type);
}

// nxoProfileStateTag reports the entry's index once its data block is in memory; the returned
// pointer is owned by the handle and must not be freed by the caller.
template <typename Profile>
std::uint8_t* tagData(Profile* profile, std::uint32_t signature)
{
    if (profile == nullptr)
        return nullptr;
    int i = -1;
    if (nxoProfileStateTag(&profile->state, sourceOf(profile), signature, &i) != nxoNoErr)
        return nullptr;
    return profile->state.data[i];
}

} // namespace

NxoErr nxoProfileTagType(NxoProfile* profile, std::uint32_t signature, std::uint32_t* type)
{
    return tagType(profile, signature, type);
}

NxoErr nxoProfileTagTypeW(NxoProfileW* profile, std::uint32_t signature, std::uint32_t* type)
{
    return tagType(profile, signature, type);
}

NxoErr nxoLoadProfileTag(NxoProfile* profile, int index)
{
    if (profile == nullptr)
        return nxoErrBadArgument;
    return nxoProfileStateLoad(&profile->state, sourceOf(profile), index);
}

NxoErr nxoLoadProfileTagW(NxoProfileW* profile, int index)
{
    if (profile == nullptr)
        return nxoErrBadArgument;
    return nxoProfileStateLoad(&profile->state, sourceOf(profile), index);
}

// Unlike the single-tag loaders, a null handle here counts as success.
NxoErr nxoLoadAllProfileTags(NxoProfile* profile)
{
    if (profile == nullptr)
        return nxoNoErr;
    return nxoProfileStateLoadAll(&profile->state, sourceOf(profile));
}

std::uint8_t* nxoProfileTagData(NxoProfile* profile, std::uint32_t signature)
{
    return tagData(profile, signature);
}

std::uint8_t* nxoProfileTagDataW(NxoProfileW* profile, std::uint32_t signature)
{
    return tagData(profile, signature);
}

NxoErr nxoSetProfileTagSize(NxoProfile* profile, std::uint32_t signature, std::uint32_t size)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    return nxoProfileStateSetSize(&profile->state, sourceOf(profile), signature, size);
}

NxoErr nxoSetProfileTagSizeW(NxoProfileW* profile, std::uint32_t signature, std::uint32_t size)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    return nxoProfileStateSetSize(&profile->state, sourceOf(profile), signature, size);
}

// Resizes first; if that fails nothing else changes.
NxoErr nxoSetProfileTag(NxoProfile* profile, std::uint32_t signature, std::uint32_t size, const void* bytes)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    // The tag gets exactly this size, whatever it had before.
    const NxoErr err = nxoSetProfileTagSize(profile, signature, size);
    if (err != nxoNoErr)
        return err;
    // With zero size or no bytes only the size changes, and the handle is marked modified directly
    // since no write follows.
    if (size == 0 || bytes == nullptr) {
        profile->state.flags |= nxoProfileFlagModified;
        return nxoNoErr;
    }
    return nxoWriteProfileTagBytes(profile, signature, 0, size, bytes);
}

NxoErr nxoReadProfileTagBytes(NxoProfile* profile, std::uint32_t signature, std::uint32_t offset, std::uint32_t* count,
                              void* buffer)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    return nxoProfileStateReadBytes(&profile->state, sourceOf(profile), signature, offset, count, buffer);
}

NxoErr nxoReadProfileTagBytesW(NxoProfileW* profile, std::uint32_t signature, std::uint32_t offset,
                               std::uint32_t* count, void* buffer)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    return nxoProfileStateReadBytes(&profile->state, sourceOf(profile), signature, offset, count, buffer);
}

NxoErr nxoWriteProfileTagBytes(NxoProfile* profile, std::uint32_t signature, std::uint32_t offset, std::uint32_t count,
                               const void* bytes)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    return nxoProfileStateWriteBytes(&profile->state, sourceOf(profile), signature, offset, count, bytes);
}

NxoErr nxoWriteProfileTagBytesW(NxoProfileW* profile, std::uint32_t signature, std::uint32_t offset,
                                std::uint32_t count, const void* bytes)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    return nxoProfileStateWriteBytes(&profile->state, sourceOf(profile), signature, offset, count, bytes);
}

NxoErr nxoReadProfileTag(NxoProfile* profile, std::uint32_t signature, std::uint32_t* count, void* buffer)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    return nxoProfileStateReadTag(&profile->state, sourceOf(profile), signature, count, buffer);
}

NxoErr nxoReadProfileTagW(NxoProfileW* profile, std::uint32_t signature, std::uint32_t* count, void* buffer)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    return nxoProfileStateReadTag(&profile->state, sourceOf(profile), signature, count, buffer);
}

// *body is cleared first so that it is null on every failure; *size is set only on success.
NxoErr nxoReadProfileTagBody(NxoProfile* profile, std::uint32_t signature, std::uint32_t* size, void** body)
{
    if (profile == nullptr || size == nullptr || body == nullptr)
        return nxoErrNullHandle;
    *body = nullptr;
    int i = -1;
    const NxoErr err = nxoProfileStateTag(&profile->state, sourceOf(profile), signature, &i);
    if (err != nxoNoErr)
        return err;
    const std::uint32_t tagSize = profile->state.tags[i].size;
    // A tag shorter than its 8-byte type and reserved field has no body to copy.
    if (tagSize < 8)
        return nxoErrTagRange;
    void* block = nxoAllocPtr(tagSize - 8);
    if (block == nullptr)
        return nxoErrNoMemory;
    // For a 20-byte tag this copies data bytes 8 to 19 into a 12-byte block, and *size becomes 12.
    std::memcpy(block, profile->state.data[i] + 8, tagSize - 8);
    *size = tagSize - 8;
    *body = block;
    return nxoNoErr;
}

NxoErr nxoDeleteProfileTag(NxoProfile* profile, std::uint32_t signature)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    return nxoProfileStateDelete(&profile->state, signature);
}

NxoErr nxoDeleteProfileTagW(NxoProfileW* profile, std::uint32_t signature)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    return nxoProfileStateDelete(&profile->state, signature);
}

// The added entry gets the existing entry's offset, size and data block pointer, so both name the
// same bytes.
NxoErr nxoCopyProfileTag(NxoProfile* profile, std::uint32_t existing, std::uint32_t added)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    NxoProfileState& state = profile->state;
    int from = -1;
    // Loaded first, so that both entries hold one block.
    const NxoErr err = nxoProfileStateTag(&state, sourceOf(profile), existing, &from);
    if (err != nxoNoErr)
        return err;
    // Copying a tag onto its own signature changes nothing and does not mark the handle.
    if (existing == added)
        return nxoNoErr;
    // An entry already under the added signature is replaced.
    if (nxoProfileStateFind(&state, added) >= 0)
        nxoProfileStateDelete(&state, added);
    // Looked up again after the delete, since the index found before it may no longer name the
    // same entry.
    from = nxoProfileStateFind(&state, existing);
    // Checked after the delete, so replacing an existing entry does not fail on a full table.
    if (state.tagCount >= nxoMaxProfileTags)
        return nxoErrNoMemory;
    const int i = state.tagCount++;
    state.tags[i] = NxoTagEntry{added, state.tags[from].offset, state.tags[from].size};
    state.data[i] = state.data[from];
    state.flags |= nxoProfileFlagModified;
    return nxoNoErr;
}

int nxoFindSharedTag(const NxoProfile* profile, int index)
{
    return profile == nullptr ? -1 : nxoProfileStateShared(&profile->state, index);
}

NxoErr nxoGetProfileHeader(const NxoProfile* profile, NxoProfileHeader* header)
{
    if (profile == nullptr || header == nullptr)
        return nxoErrNullHandle;
    *header = profile->state.header;
    return nxoNoErr;
}

NxoErr nxoGetProfileHeaderW(const NxoProfileW* profile, NxoProfileHeader* header)
{
    if (profile == nullptr || header == nullptr)
        return nxoErrNullHandle;
    *header = profile->state.header;
    return nxoNoErr;
}

// A null header is accepted as no change and leaves the modified flag alone.
NxoErr nxoSetProfileHeader(NxoProfile* profile, const NxoProfileHeader* header)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    if (header == nullptr)
        return nxoNoErr;
    profile->state.header = *header;
    profile->state.flags |= nxoProfileFlagModified;
    return nxoNoErr;
}

// Reads only the 128-byte header, without making a handle; the stream is closed before any result
// is checked.
NxoErr nxoReadProfileHeaderFile(NxoFileSpec* spec, NxoProfileHeader* header)
{
    if (spec == nullptr || header == nullptr)
        return nxoErrBadArgument;
    NxoStream* stream = nullptr;
    if (nxoStreamOpen(spec, nxoModeRead, &stream) != nxoNoErr)
        return nxoErrProfileOpen;
    std::uint32_t size = 0;
    NxoErr err = nxoStreamSize(stream, &size);
    // The file must be larger than the header, so a file of exactly 128 bytes is rejected.
    if (err == nxoNoErr && size <= sizeof *header)
        err = nxoErrHeaderTooSmall;
    std::size_t done = 0;
    if (err == nxoNoErr)
        err = nxoStreamRead(stream, sizeof *header, &done, header);
    if (err == nxoNoErr && done != sizeof *header)
        err = nxoErrShortRead;
    nxoStreamClose(stream);
    if (err != nxoNoErr)
        return err;
    // The file is big-endian, so conversion is needed only on little-endian hosts; it comes before
    // the checks because size and magic are compared in host order.
    if (nxoHostIsLittleEndian())
        nxoConvertProfileHeader(header);
    // A declared size beyond the real file size means the file is cut short; header still holds
    // what was read.
    if (header->size > size)
        return nxoErrProfileTruncated;
    if (header->magic != nxoSig('a', 'c', 's', 'p'))
        return nxoErrNotProfile;
    return nxoNoErr;
}

std::uint32_t nxoProfileDeviceClass(const NxoProfile* profile)
{
    return profile == nullptr ? 0 : profile->state.header.deviceClass;
}

std::uint32_t nxoProfileDeviceClassW(const NxoProfileW* profile)
{
    return profile == nullptr ? 0 : profile->state.header.deviceClass;
}

std::uint32_t nxoProfileColorSpace(const NxoProfile* profile)
{
    return profile == nullptr ? 0 : nxoProfileSpaceSignature(profile->state.header.colorSpace);
}

std::uint32_t nxoProfileColorSpaceW(const NxoProfileW* profile)
{
    return profile == nullptr ? 0 : nxoProfileSpaceSignature(profile->state.header.colorSpace);
}

std::uint32_t nxoProfilePCS(const NxoProfile* profile)
{
    return profile == nullptr ? 0 : nxoProfileSpaceSignature(profile->state.header.pcs);
}

std::uint32_t nxoProfilePCSW(const NxoProfileW* profile)
{
    return profile == nullptr ? 0 : nxoProfileSpaceSignature(profile->state.header.pcs);
}

std::uint16_t nxoProfileRenderingIntent(const NxoProfile* profile)
{
    return profile == nullptr ? 0 : static_cast<std::uint16_t>(profile->state.header.intent);
}

std::uint16_t nxoProfileRenderingIntentW(const NxoProfileW* profile)
{
    return profile == nullptr ? 0 : static_cast<std::uint16_t>(profile->state.header.intent);
}

void nxoSetProfileColorSpace(NxoProfile* profile, std::uint32_t signature)
{
    if (profile != nullptr)
        profile->state.header.colorSpace = signature;
}

void nxoSetProfileColorSpaceW(NxoProfileW* profile, std::uint32_t signature)
{
    if (profile != nullptr)
        profile->state.header.colorSpace = signature;
}

// For version 0x04200000 this gives 4 + 2 / 10 = 4.2; bits below the top twelve are ignored. A
// null handle gives -1.0.
double nxoProfileVersionNumber(const NxoProfile* profile)
{
    if (profile == nullptr)
        return -1.0;
    const std::uint32_t version = profile->state.header.version;
    return static_cast<double>(version >> 24) + static_cast<double>((version >> 20) & 0xF) / 10.0;
}

const char* nxoProfileFileName(const NxoProfile* profile)
{
    // A null handle gets a fixed name instead of null.
    if (profile == nullptr)
        return "Untitled";
    return nxoFileSpecName(&profile->spec);
}

NxoFileSpec* nxoProfileFileSpec(NxoProfile* profile)
{
    return profile == nullptr ? nullptr : &profile->spec;
}

NxoErr nxoCopyFileSpec(const NxoFileSpec* source, NxoFileSpec* destination)
{
    if (source == nullptr)
        return nxoErrNullHandle;
    // A null destination is accepted and nothing is copied.
    if (destination != nullptr)
        nxoFileSpecCopy(source, destination);
    return nxoNoErr;
}

NxoErr nxoSetProfileFileSpec(NxoProfile* profile, const NxoFileSpec* spec)
{
    if (profile == nullptr || spec == nullptr)
        return nxoErrNullHandle;
    // Nothing may be left to read from the old file.
    const NxoErr err = nxoLoadAllProfileTags(profile);
    if (err != nxoNoErr)
        return err;
    nxoFileSpecCopy(spec, &profile->spec);
    profile->state.flags |= nxoProfileFlagModified;
    return nxoNoErr;
}

// Converts the caller's buffer in place for the direction given by toHost, using the directory
// entry's size rather than a caller-given length, so data must hold at least that many bytes.
NxoErr nxoConvertProfileTagBySignature(NxoProfile* profile, std::uint32_t signature, std::uint8_t* data, int toHost)
{
    if (profile == nullptr)
        return nxoErrNullHandle;
    const int i = nxoProfileStateFind(&profile->state, signature);
    if (i < 0)
        return nxoErrTagAbsent;
    nxoConvertTagData(data, profile->state.tags[i].size, toHost);
    return nxoNoErr;
}
