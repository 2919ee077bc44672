#include "Utilities.h"

#include <QDir>
#include <QStandardPaths>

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

} // namespace Utilities
