#include "AppDataFolders.h"

#include "SharedNames.h"

#include <QDir>
#include <QStandardPaths>

namespace AppDataFolders {

namespace {

QString makerFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
           + QLatin1String(SharedNames::kOrganizationName) + QLatin1Char('/');
}

} // namespace

QString userProductFolder()
{
    return makerFolder() + QLatin1String(SharedNames::kApplicationName) + QLatin1Char('/');
}

QString measurementLogFolder()
{
    const QString folder = makerFolder() + QStringLiteral("Huemaro/Logger/");
    ensureFolder(folder);
    return folder;
}

bool ensureFolder(const QString& path)
{
    return QDir(path).exists() || QDir().mkpath(path);
}

} // namespace AppDataFolders
