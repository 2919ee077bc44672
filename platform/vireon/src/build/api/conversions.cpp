// Colour conversions and colour differences.
#include "build/api/color.h"
#include "build/colour_science.h"
#include "core/engine_support.h"

#include <cmath>

using vireon::setError;
namespace colour = vireon::colour;
using vireon::colour::operator*;

namespace {

// XYZ on the scale where the D50 white has Y = 100.
const colour::Vec3 kD50White{96.42, 100.0, 82.49};

colour::Vec3 vec(const CVColor& c)
{
    return {c.values[0], c.values[1], c.values[2]};
}

CVColorRef answer(int space, const colour::Vec3& v, int* error)
{
    CVColorRef color = vireon::api::newColor(space, {v[0], v[1], v[2]});
    setError(error, color ? CV_NO_ERROR : CV_ERR_OUT_OF_MEMORY);
    return color;
}

bool spectrumArgs(const double* spectrum, int illuminant, int observer, int count, int* error)
{
    if (!spectrum || count != colour::kBands || observer != 0 || (illuminant != 0 && illuminant != 1)) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(spectrum[i])) {
            setError(error, CV_ERR_BAD_ARGUMENT);
            return false;
        }
    }
    return true;
}

colour::Illuminant illuminantOf(int code)
{
    return code == 1 ? colour::Illuminant::D65 : colour::Illuminant::D50;
}

} // namespace

extern "C" {

CVColorRef CVConvertColor(CVColorRef color, int targetColorSpace, int* error)
{
    if (!color) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    if (color->space == targetColorSpace)
        return CVColorCopy(color, error);
    if (color->space == CV_COLORSPACE_XYZ && targetColorSpace == CV_COLORSPACE_LAB)
        return answer(CV_COLORSPACE_LAB, colour::xyzToLab(vec(*color), kD50White), error);
    if (color->space == CV_COLORSPACE_LAB && targetColorSpace == CV_COLORSPACE_XYZ)
        return answer(CV_COLORSPACE_XYZ, colour::labToXyz(vec(*color), kD50White), error);
    setError(error, CV_ERR_COLOR_CONVERSION);
    return nullptr;
}

CVColorRef CVConvertSpectralToXyz(const double* spectrum, int illuminant, int observer, int count, int* error)
{
    if (!spectrumArgs(spectrum, illuminant, observer, count, error))
        return nullptr;
    const std::vector<double> values(spectrum, spectrum + count);
    return answer(CV_COLORSPACE_XYZ, colour::reflectanceToXyz(values, illuminantOf(illuminant)), error);
}

CVColorRef CVConvertSpectralToLab(const double* spectrum, int illuminant, int observer, int count, CVColorRef white,
                                  int* error)
{
    if (!spectrumArgs(spectrum, illuminant, observer, count, error))
        return nullptr;
    colour::Vec3 reference = colour::illuminantWhite(illuminantOf(illuminant));
    if (white) {
        if (white->space != CV_COLORSPACE_XYZ || !(white->values[1] > 0.0)) {
            setError(error, CV_ERR_BAD_ARGUMENT);
            return nullptr;
        }
        reference = 100.0 * vec(*white);
    }
    const std::vector<double> values(spectrum, spectrum + count);
    return answer(CV_COLORSPACE_LAB,
                  colour::xyzToLab(colour::reflectanceToXyz(values, illuminantOf(illuminant)), reference), error);
}

double CVGetLUXFromSpectral(const double* spectrum, int count, int* error)
{
    if (!spectrumArgs(spectrum, 0, 0, count, error))
        return -1.0;
    setError(error, CV_NO_ERROR);
    return colour::luxOfIrradiance(std::vector<double>(spectrum, spectrum + count));
}

double CVCalculateDeltaE2000(CVColorRef lab1, CVColorRef lab2, double kL, double kC, double kH, int* error)
{
    if (!lab1 || !lab2 || lab1->space != CV_COLORSPACE_LAB || lab2->space != CV_COLORSPACE_LAB || !(kL > 0.0)
        || !(kC > 0.0) || !(kH > 0.0)) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return -1.0;
    }
    setError(error, CV_NO_ERROR);
    return colour::deltaE2000(vec(*lab1), vec(*lab2), kL, kC, kH);
}

} // extern "C"
