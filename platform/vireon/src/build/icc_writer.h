// Writes a display-class ICC profile (version 2 or 4) of the calibrated display
// with LittleCMS: matrix and tone curves, an optional table, 'vcgt', 'meta',
// and the CxF3 document in the engine's private tag.
#pragma once

#include "build/profile_content.h"

#include <string>
#include <utility>
#include <vector>

namespace vireon::build {

struct ProfileText {
    int version = 2; // 2 or 4
    std::u16string description;
    std::u16string copyright;
    std::vector<std::pair<std::u16string, std::u16string>> metadata; // the 'meta' dictionary
    std::string cxfDocument;                                         // UTF-8, empty for none
};

// The profile's bytes; false when LittleCMS refuses a part of it.
bool writeIccProfile(const ProfileContent& content, const ProfileText& text, std::vector<unsigned char>& bytes);

} // namespace vireon::build
