/*
 * Samples a profile's calibration curves into the ramp the simulated display applies.
 */
#include "profile_ramp.h"

namespace bench {

huemaro::sim::Ramp rampOfProfile(cmsHPROFILE profile)
{
    huemaro::sim::Ramp ramp{};
    auto** vcgt = static_cast<cmsToneCurve**>(cmsReadTag(profile, cmsSigVcgtTag));
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < 256; ++i)
            ramp[c][i] = cmsEvalToneCurve16(vcgt[c], static_cast<cmsUInt16Number>(i * 257));
    return ramp;
}

} // namespace bench
