#include "build/api/params.h"

#include "build/colour_science.h"
#include "core/engine_support.h"
#include "vireon/vireon_color.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <new>
#include <stdexcept>

using vireon::setError;

namespace vireon::api {
namespace {

std::string text(double v)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::optional<double> number(const std::string& s)
{
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// One scalar parameter: its name in documents, its range, and where it lives.
struct Field {
    const char* name;
    double low, high;
    bool whole;
    std::function<double(const CVProfileDisplayParams&)> get;
    std::function<void(CVProfileDisplayParams&, double)> set;
};

#define VIREON_INT_FIELD(name, low, high, member)                                                                      \
    Field                                                                                                              \
    {                                                                                                                  \
        name, low, high, true, [](const CVProfileDisplayParams& p) { return double(p.member); },                       \
            [](CVProfileDisplayParams& p, double v) { p.member = static_cast<decltype(p.member)>(v); }                 \
    }
#define VIREON_REAL_FIELD(name, low, high, member)                                                                     \
    Field                                                                                                              \
    {                                                                                                                  \
        name, low, high, false, [](const CVProfileDisplayParams& p) { return p.member; },                              \
            [](CVProfileDisplayParams& p, double v) { p.member = v; }                                                  \
    }

const std::vector<Field>& fields()
{
    static const std::vector<Field> all = {
        VIREON_INT_FIELD("ProfileVersion", 2, 4, version),
        VIREON_REAL_FIELD("Gamma", 1.0, 3.0, gamma),
        VIREON_INT_FIELD("ToneCurve", 0, 2, toneCurve),
        VIREON_INT_FIELD("WhitePointCIEIlluminant", 0, 5, whiteIlluminant),
        VIREON_INT_FIELD("LuminanceType", 0, 2, luminanceType),
        VIREON_REAL_FIELD("TargetLuminance", 1.0, 10000.0, targetLuminance),
        VIREON_INT_FIELD("HitTargetLuminosity", 0, 1, hitTargetLuminosity),
        VIREON_REAL_FIELD("Ambient", -1e9, 1e6, ambient),
        VIREON_INT_FIELD("UseCIECAM02", 0, 1, useCiecam02),
        VIREON_INT_FIELD("WriteWCSTag", 0, 1, writeWcsTag),
        VIREON_INT_FIELD("DisplayType", -1e9, 1e9, displayType),
        VIREON_INT_FIELD("CreateSecondaryRamps", 0, 1, plan.secondaryRamps),
        VIREON_INT_FIELD("NumInitialPatchSet", 2, 64, plan.initialSteps),
        VIREON_INT_FIELD("NumIterativeGridPoints", 2, 9, plan.gridPoints),
        VIREON_INT_FIELD("NumIterativeNeutralRamps", 0, 8, plan.neutralRamps),
        VIREON_INT_FIELD("NumIterativeNeutralSteps", 2, 256, plan.neutralSteps),
        VIREON_INT_FIELD("PatchBudget", 20, 2000, plan.patchBudget),
    };
    return all;
}

const Field& field(const char* name)
{
    for (const Field& f : fields()) {
        if (std::string(f.name) == name)
            return f;
    }
    throw std::logic_error(name);
}

// Surround exponent c of CIECAM02 for the ratio of surround to display white luminance
// (dark 0.525, dim 0.59 at 0.2, average 0.69 from 1), interpolated in between.
double surroundExponent(double ratio)
{
    if (ratio <= 0.0)
        return 0.525;
    if (ratio < 0.2)
        return 0.525 + (0.59 - 0.525) * ratio / 0.2;
    if (ratio < 1.0)
        return 0.59 + (0.69 - 0.59) * (ratio - 0.2) / 0.8;
    return 0.69;
}

} // namespace

std::vector<std::pair<std::string, std::string>> parameterValues(const CVProfileDisplayParams& params)
{
    std::vector<std::pair<std::string, std::string>> values;
    for (const Field& f : fields())
        values.emplace_back(f.name, text(f.get(params)));
    return values;
}

bool applyParameterValues(const std::vector<std::pair<std::string, std::string>>& values,
                          CVProfileDisplayParams& params)
{
    CVProfileDisplayParams changed = params;
    for (const auto& [name, value] : values) {
        for (const Field& f : fields()) {
            if (name != f.name)
                continue;
            const auto v = number(value);
            if (!v || *v < f.low || *v > f.high || (f.whole && *v != std::floor(*v)))
                return false;
            f.set(changed, *v);
        }
    }
    if (changed.version == 3)
        return false;
    params = std::move(changed);
    return true;
}

build::CalibrationTargets calibrationTargets(const CVProfileDisplayParams& params, double whiteY)
{
    build::CalibrationTargets targets;
    switch (params.whiteIlluminant) {
    case CV_WHITE_D50:
        targets.whiteXy = std::array<double, 2>{0.3457, 0.3585};
        break;
    case CV_WHITE_D65:
        targets.whiteXy = std::array<double, 2>{0.3127, 0.3290};
        break;
    case CV_WHITE_D55:
        targets.whiteXy = std::array<double, 2>{0.3324, 0.3474};
        break;
    case CV_WHITE_D75:
        targets.whiteXy = std::array<double, 2>{0.2990, 0.3149};
        break;
    case CV_WHITE_D93:
        targets.whiteXy = colour::daylightChromaticity(9300.0);
        break;
    default:
        break;
    }
    if (params.luminanceType == CV_LUMINANCE_TARGET)
        targets.luminance = params.targetLuminance;
    targets.tone = static_cast<build::ToneTarget>(params.toneCurve);
    targets.gamma = params.gamma;
    if (params.useCiecam02 && params.ambient >= 0.0 && whiteY > 0.0) {
        // Keep perceived lightness across surrounds: the tone curve is set for the
        // reference surround (64 lux around an 80 cd/m^2 display) and raised by the
        // ratio of the surround exponents in the room at hand.
        constexpr double kPi = 3.14159265358979323846;
        const double reference = surroundExponent((64.0 / kPi) / 80.0);
        targets.surroundPower = reference / surroundExponent((params.ambient / kPi) / whiteY);
    }
    return targets;
}

} // namespace vireon::api

using vireon::api::field;

extern "C" {

CVProfileDisplayParamsRef CVProfileDisplayParamsCreate(int* error)
{
    auto* params = new (std::nothrow) CVProfileDisplayParams;
    setError(error, params ? CV_NO_ERROR : CV_ERR_OUT_OF_MEMORY);
    return params;
}

CVProfileDisplayParamsRef CVProfileDisplayParamsCopy(CVProfileDisplayParamsRef params, int* error)
{
    if (!params) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    auto* copy = new (std::nothrow) CVProfileDisplayParams(*params);
    setError(error, copy ? CV_NO_ERROR : CV_ERR_OUT_OF_MEMORY);
    return copy;
}

void CVProfileDisplayParamsRelease(CVProfileDisplayParamsRef params)
{
    delete params;
}

} // extern "C"

namespace {

void setField(CVProfileDisplayParamsRef params, const char* name, double value, int* error)
{
    if (!params)
        return setError(error, CV_ERR_BAD_ARGUMENT);
    const auto& f = field(name);
    if (!std::isfinite(value) || value < f.low || value > f.high
        || (name == std::string("ProfileVersion") && value == 3))
        return setError(error, CV_ERR_PARAMETER);
    f.set(*params, f.whole ? std::trunc(value) : value);
    setError(error, CV_NO_ERROR);
}

double getField(CVProfileDisplayParamsRef params, const char* name, int* error)
{
    if (!params) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return 0.0;
    }
    setError(error, CV_NO_ERROR);
    return field(name).get(*params);
}

void setMap(CVProfileDisplayParamsRef params, std::optional<CVNameValueMap> CVProfileDisplayParams::*member,
            CVNameValueMapRef map, int* error)
{
    if (!params || !map)
        return setError(error, CV_ERR_BAD_ARGUMENT);
    params->*member = *map;
    setError(error, CV_NO_ERROR);
}

CVNameValueMapRef getMap(CVProfileDisplayParamsRef params,
                         std::optional<CVNameValueMap> CVProfileDisplayParams::*member, int* error)
{
    if (!params) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    setError(error, CV_NO_ERROR);
    if (!(params->*member))
        return nullptr;
    auto* copy = new (std::nothrow) CVNameValueMap(*(params->*member));
    if (!copy)
        setError(error, CV_ERR_OUT_OF_MEMORY);
    return copy;
}

} // namespace

#define VIREON_ACCESSORS(Name, Type)                                                                                   \
    void CVProfileDisplayParamsSet##Name(CVProfileDisplayParamsRef params, Type value, int* error)                     \
    {                                                                                                                  \
        setField(params, #Name, static_cast<double>(value), error);                                                    \
    }                                                                                                                  \
    Type CVProfileDisplayParamsGet##Name(CVProfileDisplayParamsRef params, int* error)                                 \
    {                                                                                                                  \
        return static_cast<Type>(getField(params, #Name, error));                                                      \
    }

extern "C" {

VIREON_ACCESSORS(ProfileVersion, int)
VIREON_ACCESSORS(Gamma, double)
VIREON_ACCESSORS(ToneCurve, int)
VIREON_ACCESSORS(WhitePointCIEIlluminant, int)
VIREON_ACCESSORS(LuminanceType, int)
VIREON_ACCESSORS(TargetLuminance, double)
VIREON_ACCESSORS(HitTargetLuminosity, int)
VIREON_ACCESSORS(Ambient, double)
VIREON_ACCESSORS(UseCIECAM02, int)
VIREON_ACCESSORS(WriteWCSTag, int)
VIREON_ACCESSORS(DisplayType, int)
VIREON_ACCESSORS(CreateSecondaryRamps, int)
VIREON_ACCESSORS(NumInitialPatchSet, int)
VIREON_ACCESSORS(NumIterativeGridPoints, int)
VIREON_ACCESSORS(NumIterativeNeutralRamps, int)
VIREON_ACCESSORS(NumIterativeNeutralSteps, int)
VIREON_ACCESSORS(PatchBudget, int)

void CVProfileDisplayParamsSetDictTagMap(CVProfileDisplayParamsRef params, CVNameValueMapRef map, int* error)
{
    setMap(params, &CVProfileDisplayParams::dictionary, map, error);
}

CVNameValueMapRef CVProfileDisplayParamsGetDictTagMap(CVProfileDisplayParamsRef params, int* error)
{
    return getMap(params, &CVProfileDisplayParams::dictionary, error);
}

void CVProfileDisplayParamsSetCustomAttributes(CVProfileDisplayParamsRef params, CVNameValueMapRef map, int* error)
{
    setMap(params, &CVProfileDisplayParams::customAttributes, map, error);
}

CVNameValueMapRef CVProfileDisplayParamsGetCustomAttributes(CVProfileDisplayParamsRef params, int* error)
{
    return getMap(params, &CVProfileDisplayParams::customAttributes, error);
}

} // extern "C"
