#include "LineLogFile.h"

#include "base/log_file.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>

namespace {

// What a new file gets before the umask, as QFile would give it.
constexpr mode_t kNewFileMode = 0666;

} // namespace

LineLogFile::LineLogFile(const QString& path)
    : filePath(path)
{
    if (path.isEmpty())
        return;
    const int fd = hbase::openLogFile(QFile::encodeName(path).toStdString(), hbase::LogStart::Empty, kNewFileMode);
    if (fd >= 0) {
        file.open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle);
        return;
    }
    openError = QString::fromLocal8Bit(std::strerror(errno));
    // Said where the program's own messages go, as the log cannot carry it.
    qWarning("Cannot open the log file %s: %s", qPrintable(QFileInfo(path).absoluteFilePath()), qPrintable(openError));
}

void LineLogFile::write(const QString& text)
{
    QMutexLocker locker(&lock);
    if (!file.isOpen())
        return;
    file.write(text.toUtf8());
    file.flush();
}
