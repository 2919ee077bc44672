// Element names of the CxF3 core that reader and writer share.
#pragma once

#include "cxf/cxf_document.h"

#include <array>

namespace huemaro::cxf::detail {

struct KindNames {
    ColorKind kind;
    const char* element;
    std::array<const char*, 4> components; // nullptr past the kind's count
};

inline constexpr std::array<KindNames, 4> kFixedKinds{{
    {ColorKind::XYZ, "ColorCIEXYZ", {"X", "Y", "Z", nullptr}},
    {ColorKind::Lab, "ColorCIELab", {"L", "A", "B", nullptr}},
    {ColorKind::RGB, "ColorRGB", {"R", "G", "B", nullptr}},
    {ColorKind::CMYK, "ColorCMYK", {"Cyan", "Magenta", "Yellow", "Black"}},
}};

inline constexpr const char* kReflectanceSpectrum = "ReflectanceSpectrum";
inline constexpr const char* kEmissiveSpectrum = "EmissiveSpectrum";
inline constexpr const char* kColorScheme = "ColorScheme";

} // namespace huemaro::cxf::detail
