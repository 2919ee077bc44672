// LittleCMS as the oracle of the engine's transforms: a profile opened by
// both, a meter that reads device colours as Lab, and CIEDE2000 statistics.
#pragma once

#include "profiles/NxoProfile.h"

#include <lcms2.h>

#include <cstdint>
#include <string>

// LittleCMS without its optimisations and caches, so that it evaluates the
// profiles' own tables and curves.
constexpr cmsUInt32Number lcmsExact = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;

// One profile file opened by the engine and by LittleCMS.
struct OpenedProfile {
    NxoProfile* ours = nullptr;
    cmsHPROFILE lcms = nullptr;
    explicit OpenedProfile(const std::string& path);
    ~OpenedProfile();
    OpenedProfile(const OpenedProfile&) = delete;
    OpenedProfile& operator=(const OpenedProfile&) = delete;
};

// LittleCMS's exact transforms between a profile's 16-bit device colours
// (pixel type deviceType) and Lab doubles of labProfile, both ways.
struct LabOracles {
    cmsHTRANSFORM toLab = nullptr;
    cmsHTRANSFORM fromLab = nullptr;
    LabOracles(cmsHPROFILE device, cmsUInt32Number deviceType, cmsHPROFILE labProfile, cmsUInt32Number intent);
    ~LabOracles();
    LabOracles(const LabOracles&) = delete;
    LabOracles& operator=(const LabOracles&) = delete;
};

// Worst and mean of a run of colour differences.
struct DeltaStats {
    double worst = 0.0;
    double sum = 0.0;
    int count = 0;
    void add(double e);
    double mean() const { return count > 0 ? sum / count : 0.0; }
};

double ciede2000(const cmsCIELab& a, const cmsCIELab& b);

// Reads 16-bit device colours of a profile (LittleCMS pixel type) as Lab
// (D50), media-relative.
class LabMeter {
public:
    LabMeter(cmsHPROFILE profile, cmsUInt32Number deviceType);
    ~LabMeter();
    LabMeter(const LabMeter&) = delete;
    LabMeter& operator=(const LabMeter&) = delete;
    // false when LittleCMS cannot read the profile's colours.
    bool usable() const { return transform_ != nullptr; }
    cmsCIELab operator()(const std::uint16_t* device) const;

private:
    cmsHTRANSFORM transform_;
};
