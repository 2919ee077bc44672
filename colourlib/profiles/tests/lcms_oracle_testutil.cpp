/*
 * Opens one profile file in both the engine and LittleCMS, builds LittleCMS's exact transforms to
 * and from Lab doubles, and gathers CIEDE2000 differences; the transform holders delete only the
 * transforms that were created.
 */
#include "profiles/tests/lcms_oracle_testutil.h"

#include <algorithm>

OpenedProfile::OpenedProfile(const std::string& path)
{
    NxoFileSpec spec;
    // A path that cannot become a file spec leaves ours null, while LittleCMS still tries the
    // path, so either handle may be null on its own.
    if (nxoFileSpecFromPath(&spec, path.c_str()) == nxoNoErr)
        nxoOpenProfile(&ours, &spec);
    lcms = cmsOpenProfileFromFile(path.c_str(), "r");
}

OpenedProfile::~OpenedProfile()
{
    nxoFreeProfile(ours);
    if (lcms != nullptr)
        cmsCloseProfile(lcms);
}

void DeltaStats::add(double e)
{
    // worst starts at 0, so differences below zero never become the worst; mean() divides sum by
    // count.
    worst = std::max(worst, e);
    sum += e;
    ++count;
}

double ciede2000(const cmsCIELab& a, const cmsCIELab& b)
{
    // All three weights of 1 are CIEDE2000's reference conditions.
    return cmsCIE2000DeltaE(&a, &b, 1.0, 1.0, 1.0);
}

LabOracles::LabOracles(cmsHPROFILE device, cmsUInt32Number deviceType, cmsHPROFILE labProfile, cmsUInt32Number intent)
    : toLab(cmsCreateTransform(device, deviceType, labProfile, TYPE_Lab_DBL, intent, lcmsExact))
    , fromLab(cmsCreateTransform(labProfile, TYPE_Lab_DBL, device, deviceType, intent, lcmsExact))
{
}

LabOracles::~LabOracles()
{
    if (toLab != nullptr)
        cmsDeleteTransform(toLab);
    if (fromLab != nullptr)
        cmsDeleteTransform(fromLab);
}

LabMeter::LabMeter(cmsHPROFILE profile, cmsUInt32Number deviceType)
{
    // The Lab profile serves only to build the transform and is closed once the transform exists.
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    transform_ =
        cmsCreateTransform(profile, deviceType, labProfile, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, lcmsExact);
    cmsCloseProfile(labProfile);
}

LabMeter::~LabMeter()
{
    if (transform_ != nullptr)
        cmsDeleteTransform(transform_);
}

cmsCIELab LabMeter::operator()(const std::uint16_t* device) const
{
    cmsCIELab v{};
    // Converts one pixel: device must hold as many 16-bit channels as the deviceType given to the
    // constructor.
    cmsDoTransform(transform_, device, &v, 1);
    return v;
}
