// Colour transforms between two profiles, through LittleCMS.
#include "build/api/color.h"
#include "core/engine_support.h"
#include "profile/profile_file.h"

#include <new>

using vireon::setError;

namespace {

// How colours of a profile's colour space travel through LittleCMS: the format,
// the engine's colour kind and the scale from engine values to LittleCMS values.
struct Side {
    cmsUInt32Number format = 0;
    int space = CV_COLORSPACE_OTHER;
    double scale = 1.0;
};

bool sideOf(cmsHPROFILE profile, Side& side)
{
    switch (cmsGetColorSpace(profile)) {
    case cmsSigRgbData:
        side = {TYPE_RGB_DBL, CV_COLORSPACE_RGB, 1.0 / 255.0};
        return true;
    case cmsSigCmykData:
        side = {TYPE_CMYK_DBL, CV_COLORSPACE_CMYK, 1.0};
        return true;
    case cmsSigLabData:
        side = {TYPE_Lab_DBL, CV_COLORSPACE_LAB, 1.0};
        return true;
    case cmsSigXYZData:
        side = {TYPE_XYZ_DBL, CV_COLORSPACE_XYZ, 1.0 / 100.0};
        return true;
    default:
        return false;
    }
}

} // namespace

struct CVTransform {
    cmsHTRANSFORM handle = nullptr;
    Side in, out;
    ~CVTransform() { cmsDeleteTransform(handle); }
};

extern "C" {

CVTransformRef CVTransformCreate(CVProfileRef source, CVProfileRef destination, int intent, int* error)
{
    if (!source || !destination || !source->handle || !destination->handle || intent < 0 || intent > 3) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    auto* transform = new (std::nothrow) CVTransform;
    if (!transform) {
        setError(error, CV_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    if (!sideOf(source->handle, transform->in) || !sideOf(destination->handle, transform->out)) {
        delete transform;
        setError(error, CV_ERR_TRANSFORM);
        return nullptr;
    }
    transform->handle =
        cmsCreateTransform(source->handle, transform->in.format, destination->handle, transform->out.format,
                           static_cast<cmsUInt32Number>(intent), cmsFLAGS_NOCACHE);
    if (!transform->handle) {
        delete transform;
        setError(error, CV_ERR_TRANSFORM);
        return nullptr;
    }
    setError(error, CV_NO_ERROR);
    return transform;
}

CVColorRef CVTransformColor(CVTransformRef transform, CVColorRef color, int* error)
{
    if (!transform || !color || color->space != transform->in.space) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    double in[4] = {}, out[4] = {};
    for (std::size_t i = 0; i < color->values.size() && i < 4; ++i)
        in[i] = color->values[i] * transform->in.scale;
    cmsDoTransform(transform->handle, in, out, 1);
    std::vector<double> values(static_cast<std::size_t>(vireon::api::coordinatesOf(transform->out.space)));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = out[i] / transform->out.scale;
    CVColorRef result = vireon::api::newColor(transform->out.space, std::move(values));
    setError(error, result ? CV_NO_ERROR : CV_ERR_OUT_OF_MEMORY);
    return result;
}

void CVTransformRelease(CVTransformRef transform)
{
    delete transform;
}

} // extern "C"
