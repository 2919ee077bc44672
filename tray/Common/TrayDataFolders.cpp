/*
 * Joins the program's own folder, the install layout's path to the tray data and a folder name.
 */
#include "Common/TrayDataFolders.h"

#include "huemaro/InstallLayout.h"

#include <QCoreApplication>
#include <QDir>

inline namespace HuemaroTray {

namespace {

QString dataFolder(const char* name)
{
    // cleanPath folds the relative path's ".." steps and doubled separators, so callers get a
    // plain path without a trailing "/".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QLatin1String(huemaro::layout::kProgramsToTrayData) + QLatin1Char('/')
                           + QLatin1String(name));
}

} // namespace

namespace TrayDataFolders {

QString images()
{
    return dataFolder("Images");
}

QString profiles()
{
    return dataFolder("Profiles");
}

QString sounds()
{
    return dataFolder("sounds");
}

} // namespace TrayDataFolders

} // namespace HuemaroTray
