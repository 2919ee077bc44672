/*
 * Transforms the sample TIFF beside the QML documents with a display profile through the engine's
 * image transform, and publishes the result's file URL as imageSource. The result goes into the
 * private runtime folder, with one fixed name for the before image and one for the after image.
 * Each URL carries a growing counter so QML reloads the rewritten file. updateBeforeImage only
 * loads linear curves for a display and changes no URL.
 */
#include "BeforeAfterModel.h"

#include "ApplicationPaths.h"
#include "DisplayProfileUtil.h"
#include "EngineConversion.h"
#include "Logger.h"

#include <QUrlQuery>

inline namespace HuemaroApp {

namespace {

// Relative to the QML folder.
const char kSampleImage[] = "video/sample.tif";

} // namespace

BeforeAfterModel::BeforeAfterModel(QObject* parent)
    : QObject(parent)
{
}

QString BeforeAfterModel::sampleImagePath()
{
    // qmlFolder has no trailing slash, so one is added here.
    const QString path = ApplicationPaths::instance().qmlFolder() + QLatin1Char('/') + QLatin1String(kSampleImage);
    qDebug("imagePath : %s", qPrintable(path));
    return path;
}

void BeforeAfterModel::convertImageWithProfile(QString profileFullPath, bool isBefore)
{
    Logger* log = appLog();
    if (profileFullPath.isEmpty()) {
        log->error(HUEMARO_SOURCE_POSITION,
                   QStringLiteral("BeforeAfterModel::convertImageWithProfile: Empty profile Name"));
        return;
    }
    qDebug("Converting image with profile path: \"%s\"", qPrintable(profileFullPath));
    // Fixed names belong in the user's private folder, never in a shared one.
    const QString folder = ApplicationPaths::instance().runtimeFolder();
    if (folder.isEmpty()) {
        log->error(HUEMARO_SOURCE_POSITION,
                   QStringLiteral("BeforeAfterModel::convertImageWithProfile: Could not transform image."));
        return;
    }
    // A runtime folder of "/run/user/1000/App/" with isBefore false gives
    // ".../transformed_image_after.tif"; every call for the same side overwrites that same file.
    const QString outputPath = folder + QStringLiteral("transformed_image_")
                               + (isBefore ? QStringLiteral("before") : QStringLiteral("after"))
                               + QStringLiteral(".tif");

    const EngineString image(toEngineString(sampleImagePath()));
    const EngineString profile(toEngineString(profileFullPath));
    const EngineString output(toEngineString(outputPath));
    // The engine reports its outcome through code, where 0 means success.
    int code = 0;
    CVImageTransform(image.get(), profile.get(), output.get(), &code);
    if (code == 0) {
        QUrl url = QUrl::fromLocalFile(outputPath);
        QUrlQuery query;
        // The third success ends its URL in "?v=3". The image provider ignores the query, so only
        // QML's cache key changes.
        query.addQueryItem(QStringLiteral("v"), QString::number(++conversions));
        url.setQuery(query);
        source = url;
        emit sgImageSourceChanged();
        return;
    }
    // The two known codes add their own log line first; the generic line with the code and the
    // profile line follow on every failure.
    if (code == CV_ERR_IMAGE_16BIT)
        log->error(HUEMARO_SOURCE_POSITION,
                   QStringLiteral("BeforeAfterModel::convertImageWithProfile: The image selected is 16-bit which is "
                                  "currently not supported."));
    else if (code == CV_ERR_IMAGE_NO_PROFILE)
        log->error(HUEMARO_SOURCE_POSITION,
                   QStringLiteral("BeforeAfterModel::convertImageWithProfile: The image selected does not have an "
                                  "embedded profile."));
    log->error(HUEMARO_SOURCE_POSITION,
               QStringLiteral("BeforeAfterModel::convertImageWithProfile: Error converting image from vireon with "
                              "error: %1")
                   .arg(code));
    log->info(QStringLiteral("Profile used for conversion: %1").arg(profileFullPath));
}

void BeforeAfterModel::updateBeforeImage(int monitorIndex)
{
    // A false answer is only logged; the error and imageSource stay as they were.
    if (!DisplayProfileUtil::setLinearLuts(monitorIndex))
        appLog()->error(HUEMARO_SOURCE_POSITION,
                        QStringLiteral("BeforeAfterModel::updateBeforeImage: Error loading linear luts for monitor "
                                       "index %1")
                            .arg(monitorIndex));
}

} // namespace HuemaroApp
