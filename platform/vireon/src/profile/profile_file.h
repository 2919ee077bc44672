// Reading profile files: checked bytes, the LittleCMS handle and the video-card curves.
#pragma once

#include "vireon/display_backend.h"
#include "vireon/vireon_base.h"

#include <lcms2.h>

#include <string>

struct CVProfile {
    std::string path;  // UTF-8, as opened
    std::string bytes; // the whole file
    cmsHPROFILE handle = nullptr;
    ~CVProfile();
};

namespace vireon {

// Reads and checks a profile file (exists, readable, ICC signature, size as the
// header declares, accepted by LittleCMS). Answers an engine code; `message` says why.
int readProfile(const std::string& path, CVProfile& profile, std::string& message);

// The profile's 'vcgt' curves at 256 entries per channel: CV_ERR_NO_VCGT without
// the tag, CV_ERR_NOT_ICC_PROFILE for a tag LittleCMS cannot read.
int profileCurves(const CVProfile& profile, GammaRamp& ramp);

// Four header characters, trailing zero bytes dropped.
std::string signatureText(uint32_t signature);

} // namespace vireon
