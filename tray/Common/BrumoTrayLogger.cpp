#include "Common/BrumoTrayLogger.h"

#include "Common/AppDataFolders.h"

#include <QMutexLocker>

inline namespace HuemaroTray {

BrumoTrayLogger::BrumoTrayLogger(const QString& fileName)
    : file(AppDataFolders::trayLogFolder() + fileName)
{
    file.open(QIODevice::WriteOnly | QIODevice::Text);
}

void BrumoTrayLogger::error(const QString& position, const QString& message)
{
    writeLine(QStringLiteral("%1 : %2").arg(message, position));
}

void BrumoTrayLogger::writeLine(const QString& text)
{
    QMutexLocker locker(&lock);
    if (!file.isOpen())
        return;
    file.write(text.toUtf8() + '\n');
    file.flush();
}

} // namespace HuemaroTray
