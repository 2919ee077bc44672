// Display-profile objects: target rounds, patches, flare, building and saving.
#include "base/atomic_file.h"
#include "build/api/engine_document.h"
#include "build/icc_writer.h"
#include "build/profile_builder.h"
#include "core/engine_support.h"
#include "vireon/vireon_display_profile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

using vireon::setError;
namespace build = vireon::build;
using vireon::colour::operator+;
using vireon::colour::operator*;

struct CVDisplayProfileObject {
    CVProfileDisplayParams params;
    std::vector<CVColor> targets;
    std::vector<CVColor> measurements;
    std::vector<CVColor> flare;
    double flareLux = -1.0;
    std::unique_ptr<build::BuildResult> built;
};

namespace {

std::vector<build::Patch> patchesOf(const CVDisplayProfileObject& object)
{
    std::vector<build::Patch> patches;
    for (std::size_t i = 0; i < object.targets.size(); ++i) {
        build::Patch p;
        for (int c = 0; c < 3; ++c) {
            p.rgb[c] = object.targets[i].values[c];
            p.xyz[c] = object.measurements[i].values[c];
        }
        patches.push_back(p);
    }
    return patches;
}

double whiteLuminance(const std::vector<build::Patch>& patches)
{
    for (const build::Patch& p : patches)
        if (p.rgb == build::Vec3{255, 255, 255})
            return p.xyz[1];
    return 0.0;
}

// XYZ that the room light adds: the flare readings scaled to the ambient level.
build::Vec3 flareOf(const CVDisplayProfileObject& object)
{
    if (object.flare.empty() || object.flareLux <= 0.0)
        return {};
    build::Vec3 mean{};
    for (const CVColor& c : object.flare)
        mean = mean + build::Vec3{c.values[0], c.values[1], c.values[2]};
    const double lux = object.params.ambient >= 0.0 ? object.params.ambient : object.flareLux;
    return (lux / object.flareLux / object.flare.size()) * mean;
}

std::vector<CVColor> rgbColors(const std::vector<build::Vec3>& list)
{
    std::vector<CVColor> colors;
    for (const build::Vec3& rgb : list)
        colors.push_back({CV_COLORSPACE_RGB, {rgb[0], rgb[1], rgb[2]}});
    return colors;
}

bool copyColors(CVColorRef* colors, int count, int space, std::vector<CVColor>& out)
{
    for (int i = 0; i < count; ++i) {
        if (!colors[i] || colors[i]->space != space || colors[i]->values.size() != 3)
            return false;
        out.push_back(*colors[i]);
    }
    return true;
}

std::string isoNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::u16string baseName(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

extern "C" {

CVDisplayProfileObjectRef CVDisplayProfileObjectRefCreate(CVProfileDisplayParamsRef params, int* error)
{
    if (!params) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    auto* object = new (std::nothrow) CVDisplayProfileObject;
    if (object)
        object->params = *params;
    setError(error, object ? CV_NO_ERROR : CV_ERR_OUT_OF_MEMORY);
    return object;
}

void CVDisplayProfileObjectRefRelease(CVDisplayProfileObjectRef object)
{
    delete object;
}

int CVDisplayProfileObjectModifyParameters(CVDisplayProfileObjectRef object, CVProfileDisplayParamsRef params)
{
    if (!object || !params)
        return CV_ERR_BAD_ARGUMENT;
    object->params = *params;
    object->built.reset();
    return CV_NO_ERROR;
}

CVColorRef* CVDisplayProfileObjectGetNextTarget(CVDisplayProfileObjectRef object, int* count, int* error)
{
    if (count)
        *count = 0;
    if (!object || !count) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    const build::TargetPlan& plan = object->params.plan;
    std::vector<build::Vec3> targets;
    if (object->targets.empty()) {
        targets = build::firstRoundTargets(plan);
    } else if (static_cast<int>(object->targets.size()) < plan.patchBudget) {
        const std::vector<build::Patch> patches = patchesOf(*object);
        build::FitResult fit;
        if (const int code = build::fitPatches(patches, fit)) {
            setError(error, code);
            return nullptr;
        }
        build::Calibration provisional;
        const auto aims = vireon::api::calibrationTargets(object->params, whiteLuminance(patches));
        if (build::calibrate(fit.model, aims, provisional) != build::CalibrationError::None) {
            setError(error, CV_ERR_TARGET_UNREACHABLE);
            return nullptr;
        }
        targets = build::secondRoundTargets(plan, fit.model, provisional.curves, patches, fit.noise);
    }
    const std::vector<CVColor> colors = rgbColors(targets);
    CVColorRef* chart = vireon::api::newChart(colors, error);
    if (chart)
        *count = static_cast<int>(colors.size());
    return chart;
}

int CVDiplayProfileObjectSetPatches(CVDisplayProfileObjectRef object, CVColorRef* targets, CVColorRef* measurements,
                                    int count)
{
    if (!object || !targets || !measurements || count < 0)
        return CV_ERR_BAD_ARGUMENT;
    if (count == 0)
        return CV_ERR_PATCH_COUNT;
    std::vector<CVColor> newTargets, newMeasurements;
    if (!copyColors(targets, count, CV_COLORSPACE_RGB, newTargets)
        || !copyColors(measurements, count, CV_COLORSPACE_XYZ, newMeasurements))
        return CV_ERR_PATCH_KIND;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            if (newTargets[i].values[c] < 0.0 || newTargets[i].values[c] > 255.0)
                return CV_ERR_PATCH_KIND;
            if (newMeasurements[i].values[c] < 0.0)
                return CV_ERR_BAD_READING;
        }
    }
    object->targets = std::move(newTargets);
    object->measurements = std::move(newMeasurements);
    object->built.reset();
    return CV_NO_ERROR;
}

int CVDiplayProfileObjectAddFlareMeasurements(CVDisplayProfileObjectRef object, CVColorRef* colors, int count,
                                              double lux)
{
    if (!object || !colors || count <= 0 || !(lux > 0.0))
        return CV_ERR_BAD_ARGUMENT;
    std::vector<CVColor> flare;
    if (!copyColors(colors, count, CV_COLORSPACE_XYZ, flare))
        return CV_ERR_PATCH_KIND;
    for (const CVColor& c : flare)
        for (double v : c.values)
            if (v < 0.0)
                return CV_ERR_BAD_READING;
    object->flare = std::move(flare);
    object->flareLux = lux;
    object->built.reset();
    return CV_NO_ERROR;
}

int CVDiplayProfileObjectBuildProfile(CVDisplayProfileObjectRef object)
{
    if (!object)
        return CV_ERR_BAD_ARGUMENT;
    object->built.reset();
    const std::vector<build::Patch> patches = patchesOf(*object);
    if (patches.size() < 8)
        return vireon::logFailure("CVDiplayProfileObjectBuildProfile", "too few patches", CV_ERR_PATCH_COUNT);
    auto result = std::make_unique<build::BuildResult>();
    const auto aims = vireon::api::calibrationTargets(object->params, whiteLuminance(patches));
    const bool hit = object->params.hitTargetLuminosity && object->params.luminanceType == CV_LUMINANCE_TARGET;
    if (const int code = build::buildFromPatches(patches, aims, hit, flareOf(*object), *result))
        return vireon::logFailure("CVDiplayProfileObjectBuildProfile", "the patches do not build a profile", code);
    object->built = std::move(result);
    return CV_NO_ERROR;
}

int CVDisplayProfileObjectSaveProfile(CVDisplayProfileObjectRef object, CVUniStringRef cxfDocument, CVUniStringRef path)
{
    if (!object || !path || vireon::textOf(path).empty())
        return CV_ERR_BAD_ARGUMENT;
    if (!object->built)
        return CV_ERR_NOT_BUILT;

    huemaro::cxf::Document document;
    document.creator = "Vireon";
    if (cxfDocument) {
        std::string why;
        if (!huemaro::cxf::parse(vireon::utf8Of(cxfDocument), document, &why))
            return vireon::logFailure("CVDisplayProfileObjectSaveProfile", why, CV_ERR_CXF3_PARSE);
    }
    // The document always carries exactly what the profile was built from.
    document.creationDate = isoNow();
    vireon::api::replaceColors(document, vireon::api::kTargets, object->targets);
    vireon::api::replaceColors(document, vireon::api::kMeasurements, object->measurements);
    vireon::api::replaceColors(document, vireon::api::kFlareMeasurements, object->flare);
    vireon::api::storeParameters(document, object->params);

    build::ProfileText text;
    text.version = object->params.version;
    text.description = baseName(vireon::textOf(path));
    text.copyright = u"No copyright, use freely";
    if (object->params.dictionary)
        text.metadata = object->params.dictionary->entries;
    text.cxfDocument = huemaro::cxf::write(document);
    std::vector<unsigned char> bytes;
    if (!build::writeIccProfile(object->built->content, text, bytes))
        return vireon::logFailure("CVDisplayProfileObjectSaveProfile", "LittleCMS refused the profile",
                                  CV_ERR_PROFILE_WRITE);
    const std::string target = vireon::utf8Of(path);
    // A save killed before its rename leaves its temporary in the colour
    // folder, where other colour tools see it: the next save of the profile takes it away.
    hbase::removeLeftoverTemporaries(target);
    if (const int error =
            hbase::replaceFile(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        const int code = vireon::logFailure("CVDisplayProfileObjectSaveProfile",
                                            "cannot write " + target + ": " + std::strerror(error),
                                            error == ENOSPC || error == EDQUOT ? CV_ERR_DISK_FULL : CV_ERR_FILE_WRITE);
        // Set after the log's handler has run, so that the caller gets the reason itself.
        errno = error;
        return code;
    }
    return CV_NO_ERROR;
}

} // extern "C"
