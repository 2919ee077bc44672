#include "Common/Utilities.h"

#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

inline namespace HuemaroTray {

namespace Utilities {

QString logFolder()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a per-user data folder there is nothing to build on: the
    // loggers then use their bare file names.
    if (dataHome.isEmpty())
        return QString();
    const QString folder = dataHome + QStringLiteral("//Calvora//Huemaro////Logger//");
    // Only the last level is made: a missing "Calvora" or "Huemaro" makes it fail.
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    return QDir(folder).exists() ? folder : QString();
}

int countProcessesNamed(const QString& moduleName)
{
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isProcess = false;
        entry.toUInt(&isProcess);
        if (!isProcess)
            continue;
        const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        QString name = target.isEmpty() ? QStringLiteral("<unknown>") : QFileInfo(target).fileName();
        if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
            name.chop(4);
        if (name.compare(moduleName, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

bool isCompositionEnabled()
{
    return false;
}

void setComposition(bool)
{
}

bool rememberComposition()
{
    return false;
}

void restoreComposition()
{
    setComposition(rememberComposition());
}

QString trayProgramPathFor(const QString& programPath)
{
    const QFileInfo program(programPath);
    QString name = program.fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    name += name.contains(QLatin1Char(' ')) ? QStringLiteral(" Tray") : QStringLiteral("Tray");
    return program.path() + QLatin1Char('/') + name;
}

bool launchTrayIfNotRunning()
{
    const QString tray = trayProgramPathFor(QCoreApplication::applicationFilePath());
    if (countProcessesNamed(QFileInfo(tray).fileName()) > 0)
        return true;
    return QProcess::startDetached(tray, QStringList());
}

} // namespace Utilities

} // namespace HuemaroTray
