#include "profiles/NxoLabProfile.h"

#include "foundation/NxoDataFolder.h"
#include "foundation/NxoFileOps.h"
#include "foundation/NxoFolders.h"
#include "profiles/NxoLutTags.h"
#include "profiles/NxoProfileTags.h"

#include <initializer_list>
#include <memory>

namespace {

constexpr std::uint32_t lab = nxoSig('L', 'a', 'b', ' ');
constexpr std::uint32_t tagA2B0 = nxoSig('A', '2', 'B', '0');
constexpr std::uint32_t tagB2A0 = nxoSig('B', '2', 'A', '0');
constexpr std::uint16_t full = 65535;

struct ProfileDeleter {
    void operator()(NxoProfile* p) const { nxoFreeProfile(p); }
};
using ProfilePtr = std::unique_ptr<NxoProfile, ProfileDeleter>;

// The corners of a 2 x 2 x 2 grid, last input fastest: each corner maps to
// itself.
constexpr std::uint16_t identityCorners[8 * 3] = {0,    0, 0, 0,    0, full, 0,    full, 0, 0,    full, full,
                                                  full, 0, 0, full, 0, full, full, full, 0, full, full, full};

// Only the tag type ('mft2') and a header of 3 inputs and 3 outputs are checked. The table
// contents are not compared with identityCorners, so any three-channel lut16 passes.
bool isIdentityLut(NxoProfile* p, std::uint32_t tag)
{
    int inputs = 0, outputs = 0;
    return nxoProfileTagTypeSignature(p, tag) == nxoSig('m', 'f', 't', '2')
           && nxoGetProfileLutHeader(p, tag, &inputs, &outputs, nullptr, nullptr, nullptr, nullptr) == nxoNoErr
           && inputs == 3 && outputs == 3;
}

NxoErr writeLabProfile(const char* path)
{
    NxoFileSpec spec;
    NxoErr err = nxoFileSpecFromPath(&spec, path);
    NxoProfile* created = nullptr;
    if (err == nxoNoErr)
        err = nxoCreateProfile(&created, &spec, 0, nxoSig('s', 'p', 'a', 'c'), lab, lab, 0, 0);
    if (err != nxoNoErr)
        return err;
    ProfilePtr p(created);
    err = nxoSetProfileCopyright(p.get(), "No copyright, use freely.");
    if (err == nxoNoErr)
        err = nxoSetProfileDescription(p.get(), "Lab-Profile");
    if (err == nxoNoErr)
        err = nxoSetProfileXYZTag(p.get(), nxoSig('w', 't', 'p', 't'), 96.42, 100.0, 82.49);
    for (std::uint32_t tag : {tagA2B0, tagB2A0}) {
        // The same request serves both directions: Lab to Lab with null curves and identityCorners
        // as the table.
        const NxoLut16Request identity{p.get(), tag, lab, nullptr, lab, nullptr, nullptr, 2, 2, identityCorners};
        if (err == nxoNoErr)
            err = nxoSetProfileLut16FromCurves(&identity);
    }
    // The file is written only when every preceding step succeeded.
    if (err == nxoNoErr)
        err = nxoWriteProfile(p.get(), &spec);
    return err;
}

} // namespace

int nxoIsLabProfile(const char* path)
{
    NxoFileSpec spec;
    NxoProfile* opened = nullptr;
    // A null path, a bad path and an unopenable file all report 0 rather than an error code.
    if (path == nullptr || nxoFileSpecFromPath(&spec, path) != nxoNoErr || nxoOpenProfile(&opened, &spec) != nxoNoErr)
        return 0;
    ProfilePtr p(opened);
    return nxoProfileDeviceClass(p.get()) == nxoSig('s', 'p', 'a', 'c') && nxoProfileColorSpace(p.get()) == lab
                   && nxoProfilePCS(p.get()) == lab && isIdentityLut(p.get(), tagA2B0)
                   && isIdentityLut(p.get(), tagB2A0)
               ? 1
               : 0;
}

NxoErr nxoMakeLabProfile(char* buffer)
{
    // buffer must hold nxoLabProfilePathSize bytes, since the join is bounded by that size.
    if (buffer == nullptr)
        return nxoErrBadArgument;
    char folder[nxoLabProfilePathSize];
    NxoErr err = nxoLibraryDataFolder(folder, sizeof folder);
    if (err == nxoNoErr)
        err = nxoJoinPath(buffer, nxoLabProfilePathSize, folder, nxoLabProfileName);
    if (err != nxoNoErr)
        return err;
    // An existing file that fails the check is overwritten by writeLabProfile, and a missing file
    // is simply written.
    if (nxoFileExists(buffer) && nxoIsLabProfile(buffer))
        return nxoNoErr;
    return writeLabProfile(buffer);
}
