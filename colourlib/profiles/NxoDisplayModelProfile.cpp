// The matrix/TRC display profile of a display model (colour/NxoDisplayModel.h),
// written here in the profile layer so that the colour science does not
// reach up into it.
#include "colour/NxoDisplayModel.h"
#include "colour/NxoDisplayPrimaries.h"
#include "colour/NxoWhitePoints.h"
#include "foundation/NxoPath.h"
#include "foundation/NxoWindows1252.h"
#include "foundation/numerics/NxoFixed.h"
#include "profiles/NxoProfileTags.h"
#include "profiles/NxoVcgtTag.h"

#include <cstdint>
#include <memory>

namespace {

constexpr const char* defaultCopyright = "Copyright Calvora. All rights reserved.";

// Lets unique_ptr release the created profile through nxoFreeProfile on every return after
// creation, including failed tag writes and a failed save.
struct ProfileDeleter {
    void operator()(NxoProfile* profile) const { nxoFreeProfile(profile); }
};

} // namespace

NxoErr NxoDisplayModel::saveProfile(NxoFileSpec spec, const char* copyright, int monitor) const
{
    double black[3], white[3], red[3], green[3], blue[3];
    // Black, white and the three full primaries are read first. The chain stops at the first
    // failing conversion and returns before any profile is created.
    NxoErr err = deviceToXYZ(0, 0, 0, black);
    if (err == nxoNoErr)
        err = deviceToXYZ(255, 255, 255, white);
    if (err == nxoNoErr)
        err = deviceToXYZ(255, 0, 0, red);
    if (err == nxoNoErr)
        err = deviceToXYZ(0, 255, 0, green);
    if (err == nxoNoErr)
        err = deviceToXYZ(0, 0, 255, blue);
    if (err != nxoNoErr)
        return err;
    // Only the primaries are scaled against D50 before being stored as colorant tags; the white
    // and black tags keep the raw readings.
    nxoScalePrimariesToWhite(nxoWhiteD50, red, green, blue);
    double g[3];
    gammas(&g[0], &g[1], &g[2]);
    // The grey curve gets the average of the three channel gammas, each in u8Fixed8; for example,
    // gammas 2.2, 2.2 and 2.5 give a mean of 2.3. Every curve tag is later written with a count of
    // 1.
    const std::uint16_t mean = nxoDoubleToU8Fixed8((g[0] + g[1] + g[2]) / 3.0);
    const std::uint16_t channel[3] = {nxoDoubleToU8Fixed8(g[0]), nxoDoubleToU8Fixed8(g[1]), nxoDoubleToU8Fixed8(g[2])};

    NxoFileSpec target;
    // The profile is created on a copy, target, whose file name also becomes the description.
    nxoFileSpecCopy(&spec, &target);
    NxoProfile* created = nullptr;
    // This creates a monitor-class ('mntr') RGB profile with XYZ as its connection space.
    err = nxoCreateProfile(&created, &target, nxoSig('A', 'P', 'P', 'L'), nxoSig('m', 'n', 't', 'r'),
                           nxoSig('R', 'G', 'B', ' '), nxoSig('X', 'Y', 'Z', ' '), 0, 0);
    if (err != nxoNoErr)
        return err;
    std::unique_ptr<NxoProfile, ProfileDeleter> profile(created);
    // Every tag must be there before the file is: a profile missing one would
    // be saved as if it were whole.
    err = nxoSetProfileCopyright(profile.get(), copyright ? copyright : defaultCopyright);
    if (err == nxoNoErr)
        err = nxoSetProfileDescription(profile.get(),
                                       nxoFileNameAsWindows1252(nxoPathFileName(nxoFileSpecPath(&target))).c_str());
    const struct {
        std::uint32_t signature;
        const double* xyz;
    } xyzTags[] = {{nxoSig('w', 't', 'p', 't'), white},
                   {nxoSig('b', 'k', 'p', 't'), black},
                   {nxoSig('r', 'X', 'Y', 'Z'), red},
                   {nxoSig('g', 'X', 'Y', 'Z'), green},
                   {nxoSig('b', 'X', 'Y', 'Z'), blue}};
    // The err check inside the loop skips the remaining tags once one write fails.
    for (const auto& tag : xyzTags)
        if (err == nxoNoErr)
            err = nxoSetProfileXYZTag(profile.get(), tag.signature, tag.xyz[0], tag.xyz[1], tag.xyz[2]);
    const struct {
        std::uint32_t signature;
        const std::uint16_t* gamma;
    } curveTags[] = {{nxoSig('k', 'T', 'R', 'C'), &mean},
                     {nxoSig('r', 'T', 'R', 'C'), &channel[0]},
                     {nxoSig('g', 'T', 'R', 'C'), &channel[1]},
                     {nxoSig('b', 'T', 'R', 'C'), &channel[2]}};
    for (const auto& tag : curveTags)
        if (err == nxoNoErr)
            err = nxoSetProfileCurveTag(profile.get(), tag.signature, 1, tag.gamma);
    // The video-card gamma tag comes from the given monitor and is the last tag set.
    if (err == nxoNoErr)
        err = nxoSetProfileVcgtFromMonitor(profile.get(), monitor);
    // The file is saved only if every tag succeeded; the deleter frees the profile either way.
    if (err == nxoNoErr)
        err = nxoSaveProfile(profile.get());
    return err;
}
