/*
 * Builds the paths of the tray's per-user folders from the platform's data home and makes them
 * when they are missing. makeLevel creates a single level, so the tray folders are made parent
 * first and fail when a parent cannot be made; ensureFolder creates a whole chain. Every path
 * query is static, and appDataFoldersInstance only hands out one shared object.
 */
#include "Common/AppDataFolders.h"

#include "Common/ProductVariant.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QtDebug>

inline namespace HuemaroTray {

bool AppDataFolders::makeLevel(const QString& path)
{
    // QDir::mkdir makes only the last level and fails when its parent is missing.
    return QDir(path).exists() || QDir().mkdir(path);
}

QString AppDataFolders::userProductFolder()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no data home, the program's own folder is used instead, still ending in "/".
    if (dataHome.isEmpty())
        return QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return dataHome + QLatin1Char('/') + ProductVariant::organisationName() + QLatin1Char('/')
           + ProductVariant::productFolderName() + QLatin1Char('/');
}

bool AppDataFolders::ensureFolder(const QString& path)
{
    return QDir(path).exists() || QDir().mkpath(path);
}

QString AppDataFolders::trayAppDataFolder()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return QString();
    const QString maker = dataHome + QStringLiteral("//Calvora");
    const QString tray = maker + QStringLiteral("//Tray");
    // Both are always attempted.
    const bool makerMade = makeLevel(maker);
    const bool trayMade = makeLevel(tray);
    if (makerMade && trayMade)
        return tray;
    // Only a failure to make a folder is logged; an empty data home returns silently above.
    qDebug() << "Error creating Application Folder : " << tray;
    return QString();
}

QString AppDataFolders::trayLogFolder()
{
    const QString tray = trayAppDataFolder();
    if (tray.isEmpty())
        return QString();
    const QString folder = tray + QStringLiteral("//Logger//");
    return makeLevel(folder) ? folder : QString();
}

QString AppDataFolders::commonAppDataFolder()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // On any failure "/" is returned, so commonMakerFolder then names a folder directly under the
    // root.
    if (dataHome.isEmpty() || !ensureFolder(dataHome))
        return QStringLiteral("/");
    return dataHome + QLatin1Char('/');
}

QString AppDataFolders::commonMakerFolder()
{
    const QString folder = commonAppDataFolder() + ProductVariant::organisationName() + QLatin1Char('/');
    // The result is ignored, so the path is returned even when the folder could not be made.
    makeLevel(folder);
    return folder;
}

AppDataFolders* appDataFoldersInstance()
{
    // Initialised once, thread-safely, on the first call, and never deleted.
    static AppDataFolders* const instance = new AppDataFolders;
    return instance;
}

} // namespace HuemaroTray
