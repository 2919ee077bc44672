// What a display profile says the display shows: RGB in, XYZ in cd/m² out,
// through LittleCMS and undoing the profile's chromatic adaptation.
#pragma once

#include "colour_math.h"

#include <optional>
#include <string>

namespace huemaro::verify {

class ProfilePrediction {
public:
    // Opens an RGB display profile; throws VerifyError for a file LittleCMS
    // cannot read or a profile of another kind.
    explicit ProfilePrediction(const std::string& path);
    ~ProfilePrediction();
    ProfilePrediction(const ProfilePrediction&) = delete;
    ProfilePrediction& operator=(const ProfilePrediction&) = delete;

    // XYZ of the 8-bit RGB value with the profile's white at Y = 1.
    Vec3 predictRelative(int r8, int g8, int b8) const;
    // The profile's own white (Y = 1) and its luminance tag in cd/m², if any.
    Vec3 whiteRelative() const;
    std::optional<double> luminance() const { return luminance_; }

private:
    Vec3 unadapt(const Vec3& pcs) const;

    void* profile_ = nullptr;
    void* xyzProfile_ = nullptr;
    void* transform_ = nullptr;
    std::optional<std::array<double, 9>> fromPcs_; // inverse of 'chad', row-major
    Vec3 mediaWhite_{};
    std::optional<double> luminance_;
};

} // namespace huemaro::verify
