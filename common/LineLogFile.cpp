#include "LineLogFile.h"

#include <QMutexLocker>

LineLogFile::LineLogFile(const QString& path)
    : file(path)
{
    if (!path.isEmpty())
        file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void LineLogFile::write(const QString& text)
{
    QMutexLocker locker(&lock);
    if (!file.isOpen())
        return;
    file.write(text.toUtf8());
    file.flush();
}
