/*
 * Builds the program's folder paths from Qt's standard locations and from the executable's own
 * folder. The shared data, maker and product folders each extend the one before. Only
 * runtimeFolder creates anything on disk, and other code reaches all of them through the one
 * instance.
 */
#include "ApplicationPaths.h"

#include "SharedNames.h"
#include "huemaro/InstallLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

inline namespace HuemaroApp {

namespace {

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString withSeparator(const QString& folder)
{
    // Appends "/" only when it is missing, so "/home/u/share" and "/home/u/share/" both give the
    // latter; the getters rely on this to join names without doubling the separator.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace

ApplicationPaths& ApplicationPaths::instance()
{
    static ApplicationPaths paths;
    return paths;
}

QString ApplicationPaths::userDataFolder() const
{
    const QString home = dataHome();
    // An unknown data location falls back to the executable's folder, with no organisation or
    // application parts added.
    if (home.isEmpty())
        return withSeparator(programFolder());
    return withSeparator(home) + QLatin1String(SharedNames::kOrganizationName) + QLatin1Char('/')
           + QLatin1String(SharedNames::kApplicationName) + QLatin1Char('/');
}

bool ApplicationPaths::makePath(const QString& folder) const
{
    return QDir().mkpath(folder);
}

QString ApplicationPaths::commonDataFolder() const
{
    const QString home = dataHome();
    // Unlike userDataFolder, an unknown data location here falls back to the filesystem root.
    return home.isEmpty() ? QStringLiteral("/") : withSeparator(home);
}

QString ApplicationPaths::commonMakerFolder() const
{
    return commonDataFolder() + QLatin1String(SharedNames::kOrganizationName) + QLatin1Char('/');
}

QString ApplicationPaths::commonProductFolder() const
{
    return commonMakerFolder() + QLatin1String(SharedNames::kApplicationName) + QLatin1Char('/');
}

QString ApplicationPaths::qmlFolder() const
{
    return QDir::cleanPath(QDir(programFolder()).absolutePath() + QLatin1Char('/')
                           + QLatin1String(huemaro::layout::kProgramsToQml));
}

QString ApplicationPaths::runtimeFolder() const
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // With no runtime location there is no private folder, so callers get an empty string.
    if (runtime.isEmpty())
        return QString();
    const QString folder = withSeparator(runtime) + QLatin1String(SharedNames::kApplicationName) + QLatin1Char('/');
    // The folder is created first and then limited to the owner. If either step fails, the empty
    // answer keeps callers from writing fixed-name files into a folder that may not be private.
    if (!makePath(folder) || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return folder;
}

} // namespace HuemaroApp
