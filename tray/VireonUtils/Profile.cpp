/*
 * Wraps one engine profile handle together with its display parameters, a cached copy of its
 * metadata and a CxF3 reader for the document embedded in the file. load stores the path and drops
 * the previous handle and parameters before opening. Metadata and the embedded document are read
 * lazily, each on first request, and kept. The destructor releases whatever handle and parameters
 * are still held.
 */
#include "VireonUtils/Profile.h"

#include "Common/EngineText.h"
#include "LogLine.h"
#include "Common/Logger.h"

inline namespace HuemaroTray {

Profile::Profile(Logger* log)
    : cxfReader(std::make_unique<CxfIO>(log))
    , logger(log)
{
}

Profile::~Profile()
{
    CVProfileRelease(profileHandle);
    CVProfileDisplayParamsRelease(parameters);
}

bool Profile::load(const QString& path)
{
    filePath = path;
    // The old handle is dropped before the new open, so a failed open leaves profileHandle null
    // rather than pointing at the previous file.
    reset();
    const EngineText enginePath(toEngineText(path));
    int error = 0;
    profileHandle = CVProfileFromPathCreate(enginePath.get(), &error);
    // A handle returned with a nonzero error still counts as failure and stays held until reset or
    // destruction.
    return profileHandle && error == 0;
}

bool Profile::metaDataEquals(const QString& key, const QString& value)
{
    // Reads the metadata on first use; if that read fails, only keys already set through
    // setMetaData can compare equal.
    loadMetaData();
    const auto entry = values.constFind(key);
    return entry != values.constEnd() && entry.value() == value;
}

void Profile::setMetaData(const QMap<QString, QString>& entries)
{
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
        values.insert(entry.key(), entry.value());
}

QMap<QString, QString> Profile::metaData() const
{
    return values;
}

CVProfileDisplayParamsRef Profile::displayParams() const
{
    return parameters;
}

CVProfileRef Profile::handle() const
{
    return profileHandle;
}

bool Profile::colorSpace(int& space)
{
    if (!profileHandle) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("Profile needs to be open before reading colorspace %1.").arg(filePath));
        return false;
    }
    int error = 0;
    const int code = CVProfileGetColorSpace(profileHandle, &error);
    if (error != 0) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("CVProfileGetColorSpace() failed. Error = %1.").arg(error));
        return false;
    }
    space = code;
    return true;
}

QString Profile::path() const
{
    return filePath;
}

bool Profile::usesCIECAM02()
{
    // The base profile always answers false here and in ambientLux.
    return false;
}

bool Profile::ambientLux(double&)
{
    return false;
}

void Profile::reset()
{
    CVProfileRelease(profileHandle);
    profileHandle = nullptr;
    // The engine has a release for parameters, so they do not leak per file.
    setDisplayParams(nullptr);
    cxfReader = std::make_unique<CxfIO>(logger);
}

void Profile::loadMetaData()
{
    if (metaDataLoaded)
        return;
    if (!profileHandle) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("Profile reference is NULL. Profile needs to be open'd first. Profilename: %1")
                          .arg(filePath));
        return;
    }
    int error = 0;
    CVNameValueMapRef map = CVProfileGetMetaDataMap(profileHandle, &error);
    // A missing map or an engine error leaves metaDataLoaded false, so the next call tries again.
    if (error != 0 || !map) {
        CVNameValueMapRelease(map);
        return;
    }
    int count = 0;
    CVUniStringRef* names = CVNameValueMapGetNames(map, &count, &error);
    // Only a nonempty name list marks the metadata loaded; an entry whose value cannot be read is
    // skipped rather than ending the read.
    if (error == 0 && names && count >= 1) {
        for (int i = 0; i < count; ++i) {
            int valueError = 0;
            const EngineText value(CVNameValueMapGetValue(map, names[i], &valueError));
            if (valueError == 0)
                values.insert(qStringFromUniString(names[i]), qStringFromUniString(value.get()));
        }
        metaDataLoaded = true;
    }
    // The names and the map are released on every path that gets past the map read.
    CVNameValueMapReleaseNames(names, count);
    CVNameValueMapRelease(map);
}

bool Profile::loadCxf()
{
    if (cxfLoaded)
        return true;
    // The embedded document is read by file path, not through the open handle, so a stored path is
    // all this needs.
    if (filePath.isEmpty()) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Profile reference is NULL: %1").arg(filePath));
        return false;
    }
    const EngineText enginePath(toEngineText(filePath));
    int error = 0;
    const EngineText buffer(CVProfileGetCxfDataBuffer(enginePath.get(), &error));
    if (!buffer || error != 0) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Failed to read Cxf from profile : %1").arg(filePath));
        return false;
    }
    if (!cxfReader->readText(qStringFromUniString(buffer.get()))) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("Could not parse cxf stream from profile : %1").arg(filePath));
        return false;
    }
    cxfLoaded = true;
    return true;
}

void Profile::setDisplayParams(CVProfileDisplayParamsRef params)
{
    // Releases the previous parameters before taking the new ones; passing null only releases.
    CVProfileDisplayParamsRelease(parameters);
    parameters = params;
}

} // namespace HuemaroTray
