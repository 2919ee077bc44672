// The ICC profile handle: one in-memory object through which the colour
// library reads, edits and writes ICC profile files (versions 2 and 4).
//
// File layout: a 128-byte header, a 32-bit tag count at byte 128, a directory
// of 12-byte entries {signature, offset, size} at byte 132, then the tag
// data; all numbers big-endian. In memory the header, the directory and
// every loaded tag are kept in host byte order (see NxoTagByteOrder.h for
// which tag fields are converted).
//
// Tag data is loaded on demand and owned by the handle. Directory entries
// that name the same bytes of the file (same offset and size) share one data
// block; sharing is tracked by block identity from then on. Every entry and
// every count is checked against the file before it is used.
//
// The handle comes twice: NxoProfile with an 8-bit file specification and
// NxoProfileW with a UTF-16 one. The twins (names ending in W) behave
// identically; writing and saving exist for the 8-bit variant only.
#pragma once

#include "foundation/NxoFileSpec.h"
#include "profiles/NxoProfileErrors.h"

#include <cstddef>
#include <cstdint>

constexpr int nxoMaxProfileTags = 100;
constexpr std::uint32_t nxoProfileFlagOwnSpec = 1u;
constexpr std::uint32_t nxoProfileFlagModified = 2u;

constexpr std::uint32_t nxoSig(char a, char b, char c, char d)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24)
           | (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16)
           | (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8)
           | static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

// The header fields at their file positions, in host order.
struct NxoProfileHeader {
    std::uint32_t size;          // 0
    std::uint32_t cmm;           // 4
    std::uint32_t version;       // 8
    std::uint32_t deviceClass;   // 12
    std::uint32_t colorSpace;    // 16
    std::uint32_t pcs;           // 20
    std::uint16_t dateTime[6];   // 24: year, month, day, hours, minutes, seconds
    std::uint32_t magic;         // 36: 'acsp'
    std::uint32_t platform;      // 40
    std::uint32_t flags;         // 44
    std::uint32_t manufacturer;  // 48
    std::uint32_t model;         // 52
    std::uint32_t attributes[2]; // 56, 60
    std::uint32_t intent;        // 64
    std::int32_t illuminant[3];  // 68: s15Fixed16 X, Y, Z
    std::uint32_t creator;       // 80
    std::uint8_t profileId[16];  // 84
    std::uint8_t reserved[28];   // 100
};
static_assert(sizeof(NxoProfileHeader) == 128, "the header is laid out as in the file");

struct NxoTagEntry {
    std::uint32_t signature;
    std::uint32_t offset;
    std::uint32_t size;
};

// Everything of a handle but its file specification.
struct NxoProfileState {
    std::int32_t tagCount;
    std::uint32_t declaredSize;
    std::uint32_t flags;
    NxoProfileHeader header;
    NxoTagEntry tags[nxoMaxProfileTags];
    std::uint8_t* data[nxoMaxProfileTags];
    // Size of the file the profile was opened from (0 for a new handle):
    // every directory entry lies inside it.
    std::uint32_t fileSize;
};

// The file specification comes first, so that a handle can stand for it.
struct NxoProfile {
    NxoFileSpec spec;
    NxoProfileState state;
};

struct NxoProfileW {
    NxoFileSpecW spec;
    NxoProfileState state;
};

// Opening, creation, release.
NxoErr nxoOpenProfile(NxoProfile** profile, NxoFileSpec* spec);
NxoErr nxoOpenProfileW(NxoProfileW** profile, NxoFileSpecW* spec);
NxoErr nxoNewProfile(NxoProfile** profile, const NxoFileSpec* spec);
NxoErr nxoNewProfileW(NxoProfileW** profile, const NxoFileSpecW* spec);
void nxoInitProfileHeader(NxoProfileHeader* header);
void nxoFreeProfile(NxoProfile* profile);
void nxoFreeProfileW(NxoProfileW* profile);

// Saving and writing. Writing to a path goes through a temporary file beside
// the target and a rename, so that a failure leaves the old file whole
// (nxoErrProfileWrite when the path cannot be written).
NxoErr nxoSaveProfile(NxoProfile* profile);
NxoErr nxoWriteProfile(NxoProfile* profile, const NxoFileSpec* spec);

// Directory.
int nxoFindProfileTag(const NxoProfile* profile, std::uint32_t signature);
int nxoFindProfileTagW(const NxoProfileW* profile, std::uint32_t signature);
NxoErr nxoProfileHasTag(const NxoProfile* profile, std::uint32_t signature, int* present);
NxoErr nxoProfileHasTagW(const NxoProfileW* profile, std::uint32_t signature, int* present);
NxoErr nxoProfileTagCount(const NxoProfile* profile, std::int32_t* count);
NxoErr nxoProfileTagCountW(const NxoProfileW* profile, std::int32_t* count);
std::uint32_t nxoProfileTagSignature(const NxoProfile* profile, int index);
std::uint32_t nxoProfileTagSize(const NxoProfile* profile, std::uint32_t signature);
std::uint32_t nxoProfileTagSizeW(const NxoProfileW* profile, std::uint32_t signature);
std::uint32_t nxoProfileTagOffset(const NxoProfile* profile, std::uint32_t signature);
NxoErr nxoProfileTagType(NxoProfile* profile, std::uint32_t signature, std::uint32_t* type);
NxoErr nxoProfileTagTypeW(NxoProfileW* profile, std::uint32_t signature, std::uint32_t* type);

// Tag data.
NxoErr nxoLoadProfileTag(NxoProfile* profile, int index);
NxoErr nxoLoadProfileTagW(NxoProfileW* profile, int index);
NxoErr nxoLoadAllProfileTags(NxoProfile* profile);
// Host-order data of the tag, owned by the handle; null when absent or not
// loadable.
std::uint8_t* nxoProfileTagData(NxoProfile* profile, std::uint32_t signature);
std::uint8_t* nxoProfileTagDataW(NxoProfileW* profile, std::uint32_t signature);
NxoErr nxoSetProfileTagSize(NxoProfile* profile, std::uint32_t signature, std::uint32_t size);
NxoErr nxoSetProfileTagSizeW(NxoProfileW* profile, std::uint32_t signature, std::uint32_t size);
// Gives the tag exactly size bytes (created or resized) holding bytes.
NxoErr nxoSetProfileTag(NxoProfile* profile, std::uint32_t signature, std::uint32_t size, const void* bytes);
NxoErr nxoReadProfileTagBytes(NxoProfile* profile, std::uint32_t signature, std::uint32_t offset, std::uint32_t* count,
                              void* buffer);
NxoErr nxoReadProfileTagBytesW(NxoProfileW* profile, std::uint32_t signature, std::uint32_t offset,
                               std::uint32_t* count, void* buffer);
NxoErr nxoWriteProfileTagBytes(NxoProfile* profile, std::uint32_t signature, std::uint32_t offset, std::uint32_t count,
                               const void* bytes);
NxoErr nxoWriteProfileTagBytesW(NxoProfileW* profile, std::uint32_t signature, std::uint32_t offset,
                                std::uint32_t count, const void* bytes);
NxoErr nxoReadProfileTag(NxoProfile* profile, std::uint32_t signature, std::uint32_t* count, void* buffer);
NxoErr nxoReadProfileTagW(NxoProfileW* profile, std::uint32_t signature, std::uint32_t* count, void* buffer);
// A new block (freed with nxoFreePtr) with the tag after its 8-byte type and
// reserved field.
NxoErr nxoReadProfileTagBody(NxoProfile* profile, std::uint32_t signature, std::uint32_t* size, void** body);
NxoErr nxoDeleteProfileTag(NxoProfile* profile, std::uint32_t signature);
NxoErr nxoDeleteProfileTagW(NxoProfileW* profile, std::uint32_t signature);
NxoErr nxoCopyProfileTag(NxoProfile* profile, std::uint32_t existing, std::uint32_t added);
// Index of another entry sharing entry index's data block, or -1.
int nxoFindSharedTag(const NxoProfile* profile, int index);

// Header.
NxoErr nxoGetProfileHeader(const NxoProfile* profile, NxoProfileHeader* header);
NxoErr nxoGetProfileHeaderW(const NxoProfileW* profile, NxoProfileHeader* header);
NxoErr nxoSetProfileHeader(NxoProfile* profile, const NxoProfileHeader* header);
NxoErr nxoReadProfileHeaderFile(NxoFileSpec* spec, NxoProfileHeader* header);
std::uint32_t nxoProfileDeviceClass(const NxoProfile* profile);
std::uint32_t nxoProfileDeviceClassW(const NxoProfileW* profile);
// 'MCHn' is reported as 'nCLR'.
std::uint32_t nxoProfileColorSpace(const NxoProfile* profile);
std::uint32_t nxoProfileColorSpaceW(const NxoProfileW* profile);
std::uint32_t nxoProfilePCS(const NxoProfile* profile);
std::uint32_t nxoProfilePCSW(const NxoProfileW* profile);
std::uint16_t nxoProfileRenderingIntent(const NxoProfile* profile);
std::uint16_t nxoProfileRenderingIntentW(const NxoProfileW* profile);
void nxoSetProfileColorSpace(NxoProfile* profile, std::uint32_t signature);
void nxoSetProfileColorSpaceW(NxoProfileW* profile, std::uint32_t signature);
double nxoProfileVersionNumber(const NxoProfile* profile);

// File specification.
const char* nxoProfileFileName(const NxoProfile* profile);
NxoFileSpec* nxoProfileFileSpec(NxoProfile* profile);
NxoErr nxoCopyFileSpec(const NxoFileSpec* source, NxoFileSpec* destination);
NxoErr nxoSetProfileFileSpec(NxoProfile* profile, const NxoFileSpec* spec);

// Converts tag data of that signature with its directory entry's size.
NxoErr nxoConvertProfileTagBySignature(NxoProfile* profile, std::uint32_t signature, std::uint8_t* data, int toHost);
