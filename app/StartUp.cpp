#include "StartUp.h"

#include "HMLiteSettings.h"
#include "utils/AutoUpdater.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

inline namespace HuemaroApp {

namespace StartUp {

void setPluginFolder()
{
    QDir folder(QCoreApplication::applicationDirPath());
    folder.cd(QStringLiteral("plugins"));
    qDebug("PlugIn paths : %s", qPrintable(folder.absolutePath()));
    // The program's own plug-ins come first; Qt's installed plug-in folder stays
    // behind them, since on Linux the toolkit's OpenGL integration and image
    // formats live there and not beside the program.
    QCoreApplication::setLibraryPaths({folder.absolutePath(), QLibraryInfo::location(QLibraryInfo::PluginsPath)});
}

void checkForUpdates()
{
    if (!HMLiteSettings::instance()->checkForUpdates())
        return;
    AutoUpdater updater;
    updater.initialize();
    updater.checkForUpdates(false);
}

} // namespace StartUp

} // namespace HuemaroApp
