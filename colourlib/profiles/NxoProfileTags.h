// Typed access to a profile's header and to the tags the library builds and
// reads: creation with a fresh header, text tags (description, copyright,
// plain and localised text), XYZ, curve, array, colorant and profile-
// sequence tags. Written tag data lands in the handle's host-order data, so
// every writer marks the handle modified.
#pragma once

#include "profiles/NxoProfile.h"

#include <cstdint>

constexpr NxoErr nxoErrCapacity = 20108; // a fixed capacity reached

// Header and profile.
NxoErr nxoCreateProfile(NxoProfile** profile, const NxoFileSpec* spec, std::uint32_t cmm, std::uint32_t deviceClass,
                        std::uint32_t colorSpace, std::uint32_t pcs, std::uint32_t intent, std::uint32_t version);
NxoErr nxoGetProfileHeaderFields(const NxoProfile* profile, std::uint32_t* cmm, std::uint32_t* deviceClass,
                                 std::uint32_t* colorSpace, std::uint32_t* pcs, std::uint32_t* intent);
NxoErr nxoSetProfileHeaderFields(NxoProfile* profile, std::uint32_t cmm, std::uint32_t deviceClass,
                                 std::uint32_t colorSpace, std::uint32_t pcs, std::int32_t intent);
NxoErr nxoSetProfileHeaderFlags(NxoProfile* profile, std::uint32_t value);
std::uint32_t nxoProfileVersion(const NxoProfile* profile);
std::uint32_t nxoProfileVersionW(const NxoProfileW* profile);
int nxoIsProfileV4(const NxoProfile* profile);
int nxoIsProfileV2(const NxoProfile* profile);
std::uint32_t nxoVersionFromNumber(double number);
// Sets the description to the file name (without ".icc" / ".icm", in
// Windows-1252 as every narrow text) and saves.
NxoErr nxoRenameProfile(NxoProfile* profile);
NxoErr nxoRenameProfileFile(NxoFileSpec* spec);

// Text tags. Narrow texts are Windows-1252 (nxoWindows1252ToUnicode gives
// the characters of a localised tag); the wide readers give UTF-16.
NxoErr nxoNewProfileTag(NxoProfile* profile, std::uint32_t signature, std::uint32_t type, std::uint32_t size);
NxoErr nxoSetProfileDescription(NxoProfile* profile, const char* text);
NxoErr nxoSetProfileText(NxoProfile* profile, std::uint32_t signature, const char* text);
NxoErr nxoSetProfileLocalizedText(NxoProfile* profile, std::uint32_t signature, const char* text);
NxoErr nxoSetProfileCopyright(NxoProfile* profile, const char* text);
NxoErr nxoSetProfileData(NxoProfile* profile, std::uint32_t signature, const void* bytes, std::uint32_t n);
// The description into a buffer of 254 characters.
NxoErr nxoProfileDescription(NxoProfile* profile, char* buffer);
NxoErr nxoProfileDescriptionW(NxoProfile* profile, char16_t* buffer);
// The text of a 'text', 'desc' or 'mluc' tag, at most n - 1 characters and a
// NUL; the empty text on any failure.
NxoErr nxoReadProfileText(NxoProfile* profile, std::uint32_t signature, char* buffer, int n);
NxoErr nxoReadProfileTextW(NxoProfile* profile, std::uint32_t signature, char16_t* buffer, int n);

// Numeric and colorant tags. XYZ values on the 0 to 100 scale.
NxoErr nxoSetProfileXYZTag(NxoProfile* profile, std::uint32_t signature, double x, double y, double z);
// Both variants answer 20005 for a tag that is not a whole 'XYZ ' tag.
NxoErr nxoGetProfileXYZTag(NxoProfile* profile, std::uint32_t signature, double* x, double* y, double* z);
NxoErr nxoGetProfileXYZTagW(NxoProfileW* profile, std::uint32_t signature, double* x, double* y, double* z);
// count s15Fixed16 numbers after the 8-byte header of size bytes of
// host-order tag data of that type, times scale; false for null data, a tag
// of another type (its bytes mean something else) or one too short.
bool nxoReadS15Fixed16Numbers(const std::uint8_t* data, std::uint32_t size, std::uint32_t type, int count, double scale,
                              double* out);
NxoErr nxoSetProfileCurveTag(NxoProfile* profile, std::uint32_t signature, std::uint32_t n,
                             const std::uint16_t* entries);
NxoErr nxoSetProfileS15Array(NxoProfile* profile, std::uint32_t signature, std::uint32_t n, const double* values);
NxoErr nxoSetProfileChad(NxoProfile* profile, const double* matrix);
NxoErr nxoSetProfileColorantOrder(NxoProfile* profile, const std::uint16_t* order, std::uint32_t n);
// At most 16 order numbers; a larger count is refused with 20108.
NxoErr nxoGetProfileColorantOrder(NxoProfile* profile, std::uint16_t* order, std::uint32_t* count, int countOnly);
// PCS records of ten 16-bit values per colorant (the first three are
// stored); names of up to 32 bytes.
NxoErr nxoSetProfileColorantTable(NxoProfile* profile, const std::uint16_t* pcsRecords, const char* const* names,
                                  std::uint32_t n, int force);
// Fills at most capacity colorants: records of ten values (the first three
// set) and names of 33 bytes (32 and a NUL); *count is the tag's count.
NxoErr nxoGetProfileColorantTable(NxoProfile* profile, std::uint16_t* pcsRecords, char (*names)[33],
                                  std::uint32_t capacity, std::uint32_t* count);
NxoErr nxoSetProfileSequence(NxoProfile* profile, NxoProfile* const* profiles, std::uint32_t n);
std::uint32_t nxoProfileTagTypeSignature(NxoProfile* profile, std::uint32_t signature);
NxoErr nxoDuplicateProfileTag(NxoProfile* profile, std::uint32_t existing, std::uint32_t added);
