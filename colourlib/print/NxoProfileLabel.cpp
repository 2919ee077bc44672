/*
 * Builds a list label for a profile path. The outputs are set to placeholders first. The profile
 * is then opened only long enough to read its data colour space signature, which becomes both the
 * label's suffix and the returned number.
 */
#include "print/NxoProfileLabel.h"

#include "foundation/NxoFileSpec.h"
#include "foundation/NxoPath.h"
#include "profiles/NxoProfile.h"

NxoErr nxoProfileLabel(const char* path, std::string* text, std::int32_t* colourSpace)
{
    if (text)
        *text = "???";
    if (colourSpace)
        *colourSpace = -1;
    if (!path || !text || !colourSpace)
        return nxoErrBadArgument;
    NxoFileSpec spec;
    NxoErr err = nxoFileSpecFromPath(&spec, path);
    NxoProfile* profile = nullptr;
    if (err == nxoNoErr)
        err = nxoOpenProfile(&profile, &spec);
    if (err != nxoNoErr)
        return err;
    const std::uint32_t signature = nxoProfileColorSpace(profile);
    nxoFreeProfile(profile);
    // The most significant byte comes first, so the characters read in the order the signature is
    // written.
    const char characters[4] = {char(signature >> 24), char(signature >> 16), char(signature >> 8), char(signature)};
    *text = std::string(nxoPathFileName(path)) + " (" + std::string(characters, 4) + ")";
    *colourSpace = std::int32_t(signature);
    return nxoNoErr;
}
