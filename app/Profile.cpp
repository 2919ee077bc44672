/*
 * Drives the engine's display-profile calls for one Profile. setupParameters() makes the
 * parameters handle once and applies the base settings. prepareProfileObject() creates the profile
 * object from that handle or updates it, and setPatches(), build() and save() each call it before
 * doing their own work. Failures go through fail() or failCall(), which set errorNumber, clear
 * saved and emit sgErrorChanged. Because setPatches(), build() and save() answer from errorNumber,
 * an earlier failure makes them false as well. The engine handles and the path string belong to
 * the profile and are released in the destructor.
 */
#include "Profile.h"

#include "DeviceProfileRecordManager.h"
#include "EngineConversion.h"
#include "HMLiteSettings.h"
#include "Logger.h"
#include "ParameterSettings.h"
#include "ProfileRecordLayout.h"
#include "SharedNames.h"
#include "Utilities.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

inline namespace HuemaroApp {

namespace {

// Object types of the colour sets in the CxF3 data.
const QString kTargetsSet = QStringLiteral("Targets");
const QString kMeasurementsSet = QStringLiteral("Measurements");

QString normalisedPath(const QString& path)
{
    // An empty path stays empty, so a profile without a file keeps no path; otherwise
    // "a//b/../c.icm" becomes "a/c.icm" with native separators.
    return path.isEmpty() ? path : QDir::toNativeSeparators(QDir::cleanPath(path));
}

// Engine colours made for one hand-over, released with it.
class EngineColors {
public:
    EngineColors() = default;
    // Copying is deleted, since two copies would each release the same colours.
    EngineColors(const EngineColors&) = delete;
    EngineColors& operator=(const EngineColors&) = delete;
    ~EngineColors()
    {
        for (CVColorRef color : colors)
            CVColorRelease(color);
    }

    // A new colour of three coordinates; 0 or the engine's number.
    int add(double c1, double c2, double c3, int colorSpace)
    {
        const double values[3] = {c1, c2, c3};
        int error = 0;
        // A colour returned together with an error is still kept so the destructor releases it. A
        // null colour with no error code becomes CV_ERR_INTERNAL, so 0 always means a colour was
        // added.
        CVColorRef color = CVColorCreate(values, 3, colorSpace, &error);
        if (color)
            colors.push_back(color);
        if (error == 0 && !color)
            error = CV_ERR_INTERNAL;
        return error;
    }
    // Points into the vector: valid until the next add() or until this object is destroyed.
    CVColorRef* data() { return colors.data(); }
    int count() const { return static_cast<int>(colors.size()); }

private:
    std::vector<CVColorRef> colors;
};

} // namespace

Profile::Profile(QObject* parent)
    : QObject(parent)
    , cxfData(std::make_unique<CxfIO>())
{
}

Profile::~Profile()
{
    releaseEngineObjects();
}

void Profile::retain()
{
    references.ref();
}

bool Profile::release()
{
    // deref() is false when the count reaches zero; deleteLater() leaves the deletion to the event
    // loop, so callers still using the object can finish.
    if (references.deref())
        return true;
    deleteLater();
    return false;
}

void Profile::setDisplayName(const QString& name)
{
    display = name;
}

QString Profile::displayName() const
{
    return display;
}

void Profile::setPath(const QString& path)
{
    const QString newPath = normalisedPath(path);
    // The same normalised path means nothing to copy and no signal.
    if (newPath == filePath)
        return;
    // A profile that already has a file copies it first, and a failed copy keeps the old path;
    // QFile::copy also fails when the target already exists. A profile without a file only takes
    // the path.
    if (!filePath.isEmpty() && !QFile::copy(filePath, newPath)) {
        fail(ErrorCopy);
        return;
    }
    filePath = newPath;
    // The engine's path string must follow the new path, since save() writes to it.
    renewEnginePath();
    emit sgPathChanged();
}

void Profile::setCreatorDictionary(CVProfileDisplayParamsRef params, int* error)
{
    CVNameValueMapRef dictionary = CVNameValueMapCreate(error);
    // A failed creation leaves its code in *error for the settings table.
    if (!dictionary)
        return;
    QString conversionError;
    const QMap<QString, QString> creator{{QStringLiteral("CreatorApp"), QLatin1String(SharedNames::kApplicationName)}};
    if (toNameValueMap(creator, dictionary, conversionError))
        CVProfileDisplayParamsSetDictTagMap(params, dictionary, error);
    else {
        // The profile goes without its creator: an error of its own, not the engine's.
        appLog()->error(HUEMARO_SOURCE_POSITION, conversionError);
        fail(ErrorDictTagMap);
    }
    // Released on both branches once created.
    CVNameValueMapRelease(dictionary);
}

void Profile::setFlareAttributes(CVProfileDisplayParamsRef params, int* error)
{
    CVNameValueMapRef attributes = CVNameValueMapCreate(error);
    if (!attributes)
        return;
    // A failed insert is reported through *error as CV_ERR_INTERNAL, like a failed engine call.
    if (addNameValue(attributes, QStringLiteral("FlareCompensation"), QStringLiteral("Off")))
        CVProfileDisplayParamsSetCustomAttributes(params, attributes, error);
    else
        *error = CV_ERR_INTERNAL;
    CVNameValueMapRelease(attributes);
}

CVProfileDisplayParamsRef Profile::setupParameters()
{
    if (!parameters) {
        int error = 0;
        // A handle returned together with an error is released, not used. Once made, the handle is
        // reused by every later call.
        parameters = CVProfileDisplayParamsCreate(&error);
        if (error != 0 && parameters) {
            CVProfileDisplayParamsRelease(parameters);
            parameters = nullptr;
        }
        if (!parameters)
            return nullptr;
    }

    // Any non-zero profiler version in the settings selects ICC version 4; zero selects 2.
    const int version = HMLiteSettings::instance()->iccProfilerVersion() != 0 ? 4 : 2;
    // The program's base settings.
    const int settingsError = applyParameterSettings(
        parameters,
        {[this](CVProfileDisplayParamsRef p, int* error) { setCreatorDictionary(p, error); },
         [version](CVProfileDisplayParamsRef p, int* error) {
             CVProfileDisplayParamsSetProfileVersion(p, version, error);
         },
         [](CVProfileDisplayParamsRef p, int* error) { CVProfileDisplayParamsSetHitTargetLuminosity(p, 0, error); },
         [](CVProfileDisplayParamsRef p, int* error) { CVProfileDisplayParamsSetLuminanceType(p, 2, error); },
         [](CVProfileDisplayParamsRef p, int* error) { CVProfileDisplayParamsSetUseCIECAM02(p, 0, error); },
         [](CVProfileDisplayParamsRef p, int* error) { CVProfileDisplayParamsSetGamma(p, 2.2, error); },
         [](CVProfileDisplayParamsRef p, int* error) { CVProfileDisplayParamsSetWhitePointCIEIlluminant(p, 2, error); },
         [](CVProfileDisplayParamsRef p, int* error) { CVProfileDisplayParamsSetWriteWCSTag(p, 0, error); },
         [](CVProfileDisplayParamsRef p, int* error) { setFlareAttributes(p, error); },
         [](CVProfileDisplayParamsRef p, int* error) { CVProfileDisplayParamsSetDisplayType(p, 1, error); }});
    // A failed setting is recorded, but the handle is still returned and used, so later steps go
    // on while error() is set.
    if (settingsError != 0)
        fail(ErrorParameters);

    // With the flag cleared, prepareProfileObject() returns early as long as an object and
    // parameters exist.
    parametersPending = false;
    return parameters;
}

CVDisplayProfileObjectRef Profile::prepareProfileObject()
{
    if (object && parameters && !parametersPending)
        return object;
    CVProfileDisplayParamsRef params = setupParameters();
    if (!params) {
        // Never hand the engine a missing parameters handle.
        fail(ErrorNoObject);
        return object;
    }
    // An existing object only has its parameters modified. An engine error there is logged, but
    // the object is still returned.
    if (object) {
        if (const int error = CVDisplayProfileObjectModifyParameters(object, params))
            failCall(HUEMARO_SOURCE_POSITION, "CVDisplayProfileObjectModifyParameters", error);
        return object;
    }
    int error = 0;
    object = CVDisplayProfileObjectRefCreate(params, &error);
    // As with the parameters, an object returned together with an error is released and dropped.
    if (error != 0) {
        if (object)
            CVDisplayProfileObjectRefRelease(object);
        object = nullptr;
        failCall(HUEMARO_SOURCE_POSITION, "CVDisplayProfileObjectRefCreate", error);
    }
    return object;
}

bool Profile::setPatches(const QList<PatchInfo>& handedOver)
{
    // Stored before any check, so patches() reports the latest hand-over even when it fails.
    patchList = handedOver;
    prepareProfileObject();
    // An empty hand-over is also reported as ErrorNoObject.
    if (!object || !parameters || handedOver.isEmpty()) {
        fail(ErrorNoObject);
        return false;
    }

    EngineColors targets;
    EngineColors measurements;
    for (const PatchInfo& patch : handedOver) {
        const PatchMeasurementData& measured = patch.measurement;
        // For each patch, the target colour is made first, then the patch is checked for a
        // measurement, then its XYZ colour is made, so targets[i] and measurements[i] belong to
        // the same patch. With three patches and the second unmeasured, the loop stops at the
        // second with ErrorUnmeasuredPatch. The colours made so far are released when both
        // EngineColors go out of scope.
        int error = targets.add(patch.color.red(), patch.color.green(), patch.color.blue(), CV_COLORSPACE_RGB);
        if (error == 0 && !measured.isMeasured()) {
            fail(ErrorUnmeasuredPatch);
            return false;
        }
        if (error == 0)
            error = measurements.add(measured.X, measured.Y, measured.Z, CV_COLORSPACE_XYZ);
        if (error != 0) {
            failCall(HUEMARO_SOURCE_POSITION, "CVColorCreate", error);
            return false;
        }
    }

    // Both arrays have the same length here, so the target count serves for both.
    if (const int error =
            CVDiplayProfileObjectSetPatches(object, targets.data(), measurements.data(), targets.count())) {
        failCall(HUEMARO_SOURCE_POSITION, "CVDiplayProfileObjectSetPatches", error);
        return false;
    }
    // Every hand-over carries the whole run so far, so the CxF3 data starts
    // afresh each time and holds every patch once.
    cxfData = std::make_unique<CxfIO>();
    // The CxF3 data is filled from the same handles the engine received, before the EngineColors
    // release them at return.
    if (!cxfData->addColors(targets.data(), targets.count(), kTargetsSet, parameters)
        || !cxfData->addColors(measurements.data(), measurements.count(), kMeasurementsSet, parameters))
        fail(ErrorCxfColors);
    // A CxF3 failure does not undo the engine's patches, but the error makes the result false, as
    // any earlier failure does.
    return errorNumber == 0;
}

bool Profile::build()
{
    prepareProfileObject();
    // When there is no object or parameters, prepareProfileObject() has already recorded the
    // cause.
    if (!object || !parameters)
        return false;
    if (const int error = CVDiplayProfileObjectBuildProfile(object))
        failCall(HUEMARO_SOURCE_POSITION, "CVDiplayProfileObjectBuildProfile", error);
    return errorNumber == 0;
}

bool Profile::save()
{
    prepareProfileObject();
    if (!object || !parameters)
        return false;

    if (!enginePath) {
        // Nowhere to save: a failure, and no record of a profile that was not written.
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("The profile has no path to be saved to."));
        fail(CV_ERR_BAD_ARGUMENT);
        return false;
    }
    // A fresh account has no colour directory yet.
    const QString folder = QFileInfo(filePath).absolutePath() + QLatin1Char('/');
    // Only a profile saved directly into colorDirectory() creates its folder; any other folder
    // must already exist.
    if (folder == colorDirectory())
        QDir().mkpath(folder);

    const QString document = cxfDocumentText();
    // An empty document is passed as a null string rather than an empty one.
    const EngineString cxfText(document.isEmpty() ? nullptr : toEngineString(document));
    if (const int error = CVDisplayProfileObjectSaveProfile(object, cxfText.get(), enginePath)) {
        // The engine leaves a failed write's reason in errno; taken before anything else can change it.
        writeReasonNumber = error == CV_ERR_FILE_WRITE ? errno : 0;
        failCall(HUEMARO_SOURCE_POSITION, "CVDisplayProfileObjectSaveProfile", error);
    }
    // errorNumber also carries failures from earlier steps, so a save after one of them returns
    // false here and saved stays false.
    if (errorNumber != 0)
        return false;

    saved = true;
    // The tray agent knows of the profile only through its record.
    DeviceProfileRecordManager* records = DeviceProfileRecordManager::instance();
    // Both record values are keyed by the display name, and both writes are tried even when the
    // first fails.
    const bool fileNameWritten =
        records->setDisplayValue(QLatin1String(ProfileRecord::kProfileFilename), filePath, display);
    const bool dateWritten = records->setDisplayValue(QLatin1String(ProfileRecord::kProfileCreatedDate),
                                                      ProfileRecord::dateText(QDateTime::currentDateTime()), display);
    if (fileNameWritten && dateWritten)
        return true;
    appLog()->error(
        HUEMARO_SOURCE_POSITION,
        QStringLiteral("The record of the profile %1 could not be written; the profile is saved without it.")
            .arg(filePath));
    // Set directly rather than through fail(), so saved stays true: the file is written, and only
    // its record is missing.
    errorNumber = ErrorRecordNotWritten;
    emit sgErrorChanged();
    return false;
}

void Profile::fail(int number)
{
    errorNumber = number;
    // Any failure means the file no longer matches the profile as built.
    saved = false;
    emit sgErrorChanged();
}

void Profile::failCall(const QString& sourcePosition, const char* call, int number)
{
    appLog()->error(sourcePosition, QStringLiteral("%1 failed with error %2.").arg(QLatin1String(call)).arg(number));
    fail(number);
}

void Profile::releaseEngineObjects()
{
    if (enginePath)
        CVUniStringRelease(enginePath);
    if (object)
        CVDisplayProfileObjectRefRelease(object);
    if (parameters)
        CVProfileDisplayParamsRelease(parameters);
    enginePath = nullptr;
    object = nullptr;
    parameters = nullptr;
}

void Profile::renewEnginePath()
{
    if (enginePath)
        CVUniStringRelease(enginePath);
    // An empty path gives a null engine path, which save() refuses.
    enginePath = filePath.isEmpty() ? nullptr : toEngineString(filePath);
}

QString Profile::cxfDocumentText()
{
    // Adds the parameters and then the custom attributes to the current CxF3 data. A failure at
    // either step gives an empty text.
    if (!cxfData->addProfileParams(parameters))
        return QString();
    int error = 0;
    CVNameValueMapRef attributes = CVProfileDisplayParamsGetCustomAttributes(parameters, &error);
    QString text;
    if (attributes && error == 0 && cxfData->addCustomAttributes(attributes))
        text = cxfData->toString();
    // Released whenever the engine returned a map, even together with an error.
    if (attributes)
        CVNameValueMapRelease(attributes);
    return text;
}

} // namespace HuemaroApp
