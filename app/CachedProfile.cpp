/*
 * Deletes the cached profile's file before letting go of this reference; a file that is already
 * gone is not an error.
 */
#include "CachedProfile.h"

#include <QDebug>
#include <QFile>

inline namespace HuemaroApp {

CachedProfile::CachedProfile(QObject* parent)
    : Profile(parent)
{
}

bool CachedProfile::removeFile()
{
    // A failed delete only reaches the debug output; the release still runs.
    if (QFile::exists(path()) && !QFile::remove(path()))
        qDebug() << QStringLiteral("Error removing cached profile at: %1").arg(path());
    return release();
}

} // namespace HuemaroApp
