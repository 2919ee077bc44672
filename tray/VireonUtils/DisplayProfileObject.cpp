/*
 * Recreates the engine's display profile object from the CxF3 document embedded in a profile and
 * rebuilds the profile for a new ambient level. initFromProfile clears every handle first.
 * initialise then reads the document, fills fresh display parameters from it, and creates the
 * object from them. It adds any flare measurements at the document's ambient level and hands over
 * each kind of target/measurement chart. updateProfileWithAmbient needs that state: it changes the
 * level in the parameters, writes them back into the document, rebuilds and saves. setDictTags
 * edits the same parameters, which updateProfileWithAmbient later passes to the object.
 */
#include "VireonUtils/DisplayProfileObject.h"

#include "VireonUtils/DisplayProfileWrapper.h"
#include "Common/EngineText.h"
#include "LogLine.h"
#include "Common/Logger.h"
#include "VireonUtils/NameValueMaps.h"
#include "Common/ProductVariant.h"

inline namespace HuemaroTray {

namespace {

const QString kNoObject = QStringLiteral("updateProfileWithAmbient Displayobject or profile params is NULL!!!!");

// Colours read from a document, released with it.
struct Chart {
    CVColorRef* colors = nullptr;
    int count = 0;
    Chart() = default;
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;
    ~Chart() { CVReleaseChart(colors, count); }
};

} // namespace

DisplayProfileObject::DisplayProfileObject(Logger* log)
    : logger(log)
{
}

DisplayProfileObject::~DisplayProfileObject()
{
    release();
}

void DisplayProfileObject::release()
{
    // Each handle is nulled after its release, so a later call (the destructor after a failed
    // initialise) does not pass the same handles again.
    CVDisplayProfileObjectRefRelease(object);
    CVNameValueMapRelease(dictMap);
    // The engine has a release for parameters: nothing leaks per rebuild.
    CVProfileDisplayParamsRelease(params);
    object = nullptr;
    dictMap = nullptr;
    params = nullptr;
    // Dropping the reader discards the previous profile's document; flare and the pair count
    // return to their defaults.
    cxfReader.reset();
    flare = false;
    patchPairs = 0;
}

bool DisplayProfileObject::initFromProfile(const QString& profilePath)
{
    // Clearing first means nothing from the display served before survives into this one.
    release();
    // A half-made object (some pairs handed over) must not be rebuilt and saved.
    const bool ready = initialise(profilePath);
    if (!ready)
        release();
    return ready;
}

bool DisplayProfileObject::initialise(const QString& profilePath)
{
    const EngineText path(toEngineText(profilePath));
    int error = 0;
    const EngineText buffer(CVProfileGetCxfDataBuffer(path.get(), &error));
    cxfReader = std::make_unique<CxfIO>(logger);
    // A null buffer from the engine reaches readText as an empty QString, and readText decides
    // whether that parses.
    if (!cxfReader->readText(buffer ? qStringFromUniString(buffer.get()) : QString())) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("Could not parse cxf stream from profile : %1").arg(profilePath));
        return false;
    }
    // The parameters come only from the document. A failure to create or fill them returns false
    // without a log line, and initFromProfile then releases what was made.
    params = CVProfileDisplayParamsCreate(&error);
    if (!params || error != 0 || !cxfReader->getDisplayProfileParams(params))
        return false;
    // The object is made from the filled parameters, so it starts from the ambient level and
    // settings the document recorded.
    object = createDisplayProfileObject(params);
    if (!object) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Fail to create display profile object"));
        return false;
    }
    // Flare goes in before the patches. It reads its ambient level through the member params, so
    // params must already be filled by this point.
    if (!addFlareMeasurements(ProductVariant::flareMeasurementsKey(), params) || !setAllPatches())
        return false;
    // A document without a single pair would rebuild from nothing.
    if (patchPairs == 0) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("No target and measurement colors found in profile : %1").arg(profilePath));
        return false;
    }
    return true;
}

bool DisplayProfileObject::setAllPatches()
{
    // Each kind is tried in order, and the first failure stops the chain. A kind the document
    // lacks counts as success, so all four can pass while patchPairs stays 0.
    return setPatchesOfType(QStringLiteral("Target"), QStringLiteral("Measurement"))
           && setPatchesOfType(QStringLiteral("OptTarget"), QStringLiteral("OptMeasurement"))
           && setPatchesOfType(QStringLiteral("SpotColorTarget"), QStringLiteral("SpotColorMeasurement"))
           && setPatchesOfType(QStringLiteral("ImageExtractedTarget"), QStringLiteral("ImageExtractedMeasurement"));
}

bool DisplayProfileObject::setPatchesOfType(const QString& targetType, const QString& measurementType)
{
    if (!cxfReader) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("convertFlareCVColorRef CXFIO is NULL!!!!"));
        return false;
    }
    Chart targets;
    // Targets are requested in RGB and their measurements in XYZ, the two arrays
    // CVDiplayProfileObjectSetPatches receives side by side.
    if (!cxfReader->getColors(targetType, CV_COLORSPACE_RGB, targets.colors, targets.count, true))
        return false;
    // No targets of this kind means the kind is absent: success, with nothing handed over and
    // patchPairs unchanged.
    if (targets.count == 0) {
        logger->info(QStringLiteral("Not found targets of the specified type : %1").arg(targetType));
        return true;
    }
    Chart measurements;
    if (!cxfReader->getColors(measurementType, CV_COLORSPACE_XYZ, measurements.colors, measurements.count, true))
        return false;
    if (measurements.count == 0) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("could not find measurements of the specified type : %1").arg(measurementType));
        return false;
    }
    // Counts that differ, say 24 targets and 23 measurements, fail because the single count
    // targets.count is passed for both arrays.
    if (targets.count != measurements.count) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("The number of target colors (%1) is not the same as the measurements (%2)")
                          .arg(targets.count)
                          .arg(measurements.count));
        return false;
    }
    if (const int error = CVDiplayProfileObjectSetPatches(object, targets.colors, measurements.colors, targets.count)) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("CVDiplayProfileObjectSetPatches returned error code: : %1").arg(error));
        return false;
    }
    // patchPairs counts chart kinds handed over, not single colours: a document with Target and
    // OptTarget charts of 24 colours each ends with 2.
    ++patchPairs;
    return true;
}

bool DisplayProfileObject::addFlareMeasurements(const QString& objectType, CVProfileDisplayParamsRef parameters)
{
    // The parameters argument is only checked for null here; the ambient level itself is read
    // through the member params.
    if (!parameters || !cxfReader) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("convertFlareCVColorRef bad params"));
        return false;
    }
    // flare is cleared first, so it is true only after the engine accepted this call's
    // measurements.
    flare = false;
    Chart colors;
    if (!cxfReader->getColors(objectType, CV_COLORSPACE_XYZ, colors.colors, colors.count, true))
        return false;
    // A profile without flare charts succeeds with flare left false.
    if (colors.count == 0) {
        logger->info(QStringLiteral("Profile does not contain flare measurements"));
        return true;
    }
    double lux = -1.0;
    // The flare measurements go in with the ambient level stored in the parameters. An unreadable
    // or negative level fails the whole initialisation.
    if (!ambientLux(lux))
        return false;
    if (const int error = CVDiplayProfileObjectAddFlareMeasurements(object, colors.colors, colors.count, lux)) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("CVDiplayProfileObjectAddFlareMeasurements returned error code: %1").arg(error));
        return false;
    }
    flare = true;
    return true;
}

bool DisplayProfileObject::updateProfileWithAmbient(const QString& profilePath, int lux)
{
    // All three exist only after a successful initFromProfile, since a failed one releases them.
    if (!object || !params || !cxfReader) {
        logger->error(HUEMARO_SOURCE_POSITION, kNoObject);
        return false;
    }
    // The order is fixed: the new level goes into params, params into the document, params into
    // the object, then the build and the save. An error at any step returns false before the file
    // is written. For example, a lux of 150 becomes 150.0 here.
    if (!setAmbient(double(lux)))
        return false;
    // The embedded document must describe what is built, or the next
    // rebuild would start from the old level.
    if (!cxfReader->addProfileParams(params)) {
        logger->error(
            HUEMARO_SOURCE_POSITION,
            QStringLiteral("Could not add the display parameters to the cxf stream of profile : %1").arg(profilePath));
        return false;
    }
    if (!modifyParameters(object, params)) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("DisplayProfileWrapper::setDisplayParameters failed to set display parameters "
                                     "into display vireon object"));
        return false;
    }
    if (!buildProfile(object)) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("DisplayProfileWrapper::buildDisplayProfile failed to build display profile"));
        return false;
    }
    // The document is serialised after the build, so the saved copy carries the parameters added
    // above. A null path or empty serialisation returns false without a log line.
    const EngineText path(toEngineText(profilePath));
    const QString documentText = cxfReader->toText();
    if (!path || documentText.isEmpty())
        return false;
    const EngineText document(toEngineText(documentText));
    // The engine receives the document text and the path together; only error code 0 counts as
    // success.
    const int error = CVDisplayProfileObjectSaveProfile(object, document.get(), path.get());
    if (error != 0) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("CVDisplayProfileObjectSaveProfile returned Error Code: %1").arg(error));
        return false;
    }
    return true;
}

bool DisplayProfileObject::setAmbient(double lux)
{
    if (!object || !params) {
        logger->error(HUEMARO_SOURCE_POSITION, kNoObject);
        return false;
    }
    int error = 0;
    // Only params change here; the object sees the new level when updateProfileWithAmbient passes
    // params to modifyParameters.
    CVProfileDisplayParamsSetAmbient(params, lux, &error);
    if (error != 0) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("CVProfileDisplayParamsSetAmbient error to set lux into profile params!!!!"));
        return false;
    }
    return true;
}

bool DisplayProfileObject::ambientLux(double& lux)
{
    lux = -1.0;
    if (!params) {
        logger->error(HUEMARO_SOURCE_POSITION, kNoObject);
        return false;
    }
    int error = 0;
    lux = CVProfileDisplayParamsGetAmbient(params, &error);
    // A negative level counts as unreadable even when the engine reports no error, so on true
    // callers get lux >= 0.
    if (lux < 0.0 || error != 0) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Could not get ambient Lux from current profile"));
        return false;
    }
    return true;
}

bool DisplayProfileObject::usesCIECAM02()
{
    if (!params) {
        logger->error(HUEMARO_SOURCE_POSITION, kNoObject);
        return false;
    }
    double lux = -1.0;
    // As in DisplayProfile, the flag is only answered when a valid ambient level can be read.
    if (!ambientLux(lux))
        return false;
    int error = 0;
    const int use = CVProfileDisplayParamsGetUseCIECAM02(params, &error);
    if (error != 0) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Could not get CIECAM02 from current profile"));
        return false;
    }
    return use != 0;
}

bool DisplayProfileObject::hasFlare() const
{
    // Reflects the last addFlareMeasurements: true only if flare charts were present and accepted.
    return flare;
}

bool DisplayProfileObject::setDictTags(const QMap<QString, QString>& tags)
{
    if (!params || !object)
        return false;
    // The map is fetched once per initialisation: the parameters' own map, or a new empty one when
    // they hold none. Later calls reuse it until release nulls it.
    if (!dictMap) {
        int error = 0;
        dictMap = CVProfileDisplayParamsGetDictTagMap(params, &error);
        if (!dictMap)
            dictMap = CVNameValueMapCreate(&error);
    }
    QMap<QString, QString> entries;
    QString conversionError;
    // The merge goes through a QMap: existing entries stay, and a tag with an existing key
    // replaces its value. For example, {A:1} merged with {A:2, B:3} gives {A:2, B:3}.
    if (!cvNameValueMapToQMap(dictMap, entries, conversionError)) {
        logger->error(
            HUEMARO_SOURCE_POSITION,
            QStringLiteral("Error in converting QMap to CVNameValuesMap with error [%1]").arg(conversionError));
        return false;
    }
    for (auto tag = tags.cbegin(); tag != tags.cend(); ++tag)
        entries.insert(tag.key(), tag.value());
    if (!qMapToCVNameValueMap(dictMap, entries, conversionError)) {
        logger->error(
            HUEMARO_SOURCE_POSITION,
            QStringLiteral("Error in converting QMap to CVNameValuesMap with error [%1]").arg(conversionError));
        return false;
    }
    int error = 0;
    // The merged map is stored back into params; it reaches the file only through a later
    // updateProfileWithAmbient.
    CVProfileDisplayParamsSetDictTagMap(params, dictMap, &error);
    if (error != 0) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("CVProfileDisplayParamsSetDictTagMap error setting map value"));
        return false;
    }
    return true;
}

} // namespace HuemaroTray
