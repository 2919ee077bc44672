#include "Common/AppDataFolders.h"

#include "Common/ProductVariant.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QtDebug>

inline namespace HuemaroTray {

namespace AppDataFolders {

namespace {

// Makes one level only, so that a missing parent makes the attempt fail.
bool makeLevel(const QString& path)
{
    return QDir(path).exists() || QDir().mkdir(path);
}

} // namespace

QString userProductFolder()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return dataHome + QLatin1Char('/') + ProductVariant::organisationName() + QLatin1Char('/')
           + ProductVariant::productFolderName() + QLatin1Char('/');
}

bool ensureFolder(const QString& path)
{
    return QDir(path).exists() || QDir().mkpath(path);
}

QString trayAppDataFolder()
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
    qDebug() << "Error creating Application Folder : " << tray;
    return QString();
}

QString trayLogFolder()
{
    const QString tray = trayAppDataFolder();
    if (tray.isEmpty())
        return QString();
    const QString folder = tray + QStringLiteral("//Logger//");
    return makeLevel(folder) ? folder : QString();
}

} // namespace AppDataFolders

} // namespace HuemaroTray
