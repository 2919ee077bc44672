// The engine's private tags, read and written in one place.
#pragma once

#include <lcms2.h>

#include <optional>
#include <string>

namespace vireon {

// Stores the CxF3 document (UTF-8) under CV_CXF3_TAG_SIGNATURE as an ICC 'text'
// element. Call before the profile is saved; answers false when LittleCMS refuses.
bool writeCxfTag(cmsHPROFILE profile, const std::string& utf8Document);

// The CxF3 document of a profile, or nothing when the tag is absent or malformed.
std::optional<std::string> readCxfTag(cmsHPROFILE profile);

} // namespace vireon
