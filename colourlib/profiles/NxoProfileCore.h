// The handle's operations on its state, shared by the 8-bit and the UTF-16
// handle variants; each variant says how its specification is opened.
// Internal to the profile layer.
#pragma once

#include "foundation/NxoStream.h"
#include "profiles/NxoProfile.h"

struct NxoProfileSource {
    NxoFileSpec* spec;
    NxoFileSpecW* specW;
};

NxoErr nxoProfileSourceOpen(const NxoProfileSource& source, int mode, NxoStream** stream);
// Reads and checks the header and the directory from the source.
NxoErr nxoProfileStateRead(NxoProfileState* state, const NxoProfileSource& source);
void nxoProfileStateInit(NxoProfileState* state, bool ownSpec);
void nxoProfileStateFree(NxoProfileState* state);
int nxoProfileStateFind(const NxoProfileState* state, std::uint32_t signature);
NxoErr nxoProfileStateLoad(NxoProfileState* state, const NxoProfileSource& source, int index);
NxoErr nxoProfileStateLoadAll(NxoProfileState* state, const NxoProfileSource& source);
// Loads the tag if needed; sets *index to its entry. 5005 absent or not loadable.
NxoErr nxoProfileStateTag(NxoProfileState* state, const NxoProfileSource& source, std::uint32_t signature, int* index);
NxoErr nxoProfileStateSetSize(NxoProfileState* state, const NxoProfileSource& source, std::uint32_t signature,
                              std::uint32_t size);
NxoErr nxoProfileStateReadBytes(NxoProfileState* state, const NxoProfileSource& source, std::uint32_t signature,
                                std::uint32_t offset, std::uint32_t* count, void* buffer);
NxoErr nxoProfileStateWriteBytes(NxoProfileState* state, const NxoProfileSource& source, std::uint32_t signature,
                                 std::uint32_t offset, std::uint32_t count, const void* bytes);
NxoErr nxoProfileStateReadTag(NxoProfileState* state, const NxoProfileSource& source, std::uint32_t signature,
                              std::uint32_t* count, void* buffer);
NxoErr nxoProfileStateDelete(NxoProfileState* state, std::uint32_t signature);
int nxoProfileStateShared(const NxoProfileState* state, int index);
std::uint32_t nxoProfileSpaceSignature(std::uint32_t signature);
