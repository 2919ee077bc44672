#include "DamagedStoreCopy.h"

#include "base/atomic_file.h"
#include "base/held_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace DamagedStoreCopy {

namespace {

constexpr int kLinesNamed = 3;
constexpr int kLineTextShown = 80;
// Two damaged states copied within one second get numbered names.
constexpr int kNamesTried = 100;

// The check's scratch files beside the store, hidden, under a name of the
// suite's own made unique by the X's. The file of that name, held for the
// whole check (base/held_file.h), tells a live check's files from those that
// a killed one left. The store's bytes go beside it, into "<name>.conf":
// QSettings writes that file anew in place of the one it read (and its lock
// beside it), and no lock taken before would hold the new one.
constexpr char kScratchTemplate[] = ".Huemaro-damage-check-XXXXXX";
constexpr char kCopySuffix[] = ".conf";

// A check's held file beside the store, removed with this object after the
// copy: until then its lock keeps both from every other check.
class Scratch {
public:
    explicit Scratch(const QString& store)
    {
        const std::string pattern =
            QFile::encodeName(QFileInfo(store).absolutePath() + QLatin1Char('/') + QLatin1String(kScratchTemplate))
                .toStdString();
        // Those of checks killed before they ended are held by nobody.
        hbase::removeUnheldFiles(pattern, hbase::Companions::Remove);
        fd = hbase::createHeldFile(pattern, held);
        if (fd < 0)
            error = errno;
    }
    ~Scratch()
    {
        if (fd < 0)
            return;
        QFile::remove(copyPath());
        ::unlink(held.c_str());
        ::close(fd);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool isMade() const { return fd >= 0; }
    // Why it could not be made.
    int errorNumber() const { return error; }
    QString copyPath() const { return QFile::decodeName(QByteArray::fromStdString(held + kCopySuffix)); }

private:
    std::string held;
    int fd = -1;
    int error = 0;
};

// How far the check of a file got.
enum class Check {
    Done,
    // No scratch file could be made: the folder takes no new file, and the
    // store's rewrite, which makes one too, fails on its own.
    NoScratch,
    // The scratch file was made but could not be filled or written back: the
    // folder may have room for the store's rewrite but not for the check.
    CutShort,
};

// The bytes that the store writes for this file when it writes it again:
// QSettings itself reads them and writes them back, in a scratch file beside
// the file, where the store's own rewrite needs room as well. The reason in
// failure when that cannot be done.
Check rewritten(const QString& path, const QByteArray& contents, QByteArray& written, QString& failure)
{
    const Scratch scratch(path);
    if (!scratch.isMade()) {
        failure = qt_error_string(scratch.errorNumber());
        return Check::NoScratch;
    }
    const QString copy = scratch.copyPath();
    // Private, as the store's bytes may be.
    const int fd = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // QFile gives no reason for a write cut short by a full disk.
    const bool filled = fd >= 0 && hbase::writeAll(fd, contents.constData(), size_t(contents.size()));
    if (!filled)
        failure = qt_error_string(errno);
    if (fd >= 0)
        ::close(fd);
    if (!filled)
        return Check::CutShort;
    {
        QSettings store(copy, QSettings::NativeFormat);
        const QStringList keys = store.allKeys();
        const auto key = std::find_if(keys.cbegin(), keys.cend(), [](const QString& k) { return !k.isEmpty(); });
        // Nothing that can be named was read: none of it is kept.
        if (key == keys.cend()) {
            written.clear();
            return Check::Done;
        }
        // A value set to itself makes the store write out all that it read,
        // as a new file (the status keeps a reading's error for good).
        const FileStamp before = FileStamp::of(copy);
        store.setValue(*key, store.value(*key));
        store.sync();
        if (FileStamp::of(copy) == before) {
            failure = QStringLiteral("the check's scratch file %1 could not be written back").arg(copy);
            return Check::CutShort;
        }
    }
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly)) {
        failure = file.errorString();
        return Check::CutShort;
    }
    written = file.readAll();
    return Check::Done;
}

// A line as compared with the lines written: blanks and the CR of a CRLF end
// are no part of a key or a value to the store.
QByteArray comparable(const char* begin, const char* end)
{
    if (end != begin && end[-1] == '\r')
        --end;
    QByteArray line;
    std::copy_if(begin, end, std::back_inserter(line), [](char c) { return c != ' ' && c != '\t'; });
    return line;
}

// The lines of the text.
template <typename Visit>
void forEachLine(const QByteArray& text, Visit visit)
{
    const char* const last = text.constData() + text.size();
    const char* line = text.constData();
    for (int number = 1;; ++number) {
        const char* const end = std::find(line, last, '\n');
        visit(number, line, end);
        if (end == last)
            return;
        line = end + 1;
    }
}

// The line as a log can show it: bytes outside printable ASCII as \xNN.
QString shown(const char* begin, const char* end)
{
    QString text;
    for (const char* c = begin; c != end; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte <= 0x7e)
            text += QLatin1Char(*c);
        else
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        if (text.size() >= kLineTextShown)
            return text + QStringLiteral("...");
    }
    return text;
}

// The first damaged lines of the file by number and text; empty when the
// store writes every line that holds something again as it stands (blanks
// and CRLF ends aside, in any order). What it did not read as one key and
// value it writes otherwise or not at all, and a group line that it did not
// read as that group is not written again, which names the records that
// would move from under it.
QString damagedLines(const QByteArray& contents, const QByteArray& written)
{
    if (contents == written)
        return QString();
    QSet<QByteArray> writtenLines;
    forEachLine(written, [&](int, const char* begin, const char* end) { writtenLines.insert(comparable(begin, end)); });
    QStringList named;
    int more = 0;
    forEachLine(contents, [&](int number, const char* begin, const char* end) {
        const QByteArray line = comparable(begin, end);
        if (line.isEmpty() || writtenLines.contains(line))
            return;
        if (named.size() < kLinesNamed)
            named << QStringLiteral("line %1 \"%2\"").arg(number).arg(shown(begin, end));
        else
            ++more;
    });
    QString text = named.join(QStringLiteral(", "));
    if (more > 0)
        text += QStringLiteral(" and %1 more lines").arg(more);
    return text;
}

// An earlier copy of exactly these bytes; empty when there is none.
QString earlierCopy(const QString& path, const QByteArray& contents)
{
    const QFileInfo store(path);
    const QFileInfoList copies =
        store.absoluteDir().entryInfoList({store.fileName() + QLatin1String(".damaged-*")}, QDir::Files);
    for (const QFileInfo& copy : copies) {
        if (copy.size() != contents.size())
            continue;
        QFile file(copy.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly) && file.readAll() == contents)
            return copy.absoluteFilePath();
    }
    return QString();
}

// A new file beside the store with its bytes and its mode, synced: it may be
// all that is left of lines the rewrite drops. Empty, with the reason in
// failure, when none could be written.
QString newCopy(const QString& path, const QByteArray& contents, mode_t mode, QString& failure)
{
    const QString stem =
        path + QLatin1String(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= kNamesTried; ++n) {
        const QString name = n == 1 ? stem : QStringLiteral("%1-%2").arg(stem).arg(n);
        const int error = hbase::createFileWith(
            QFile::encodeName(name).toStdString(),
            [&](int fd) { return hbase::writeAll(fd, contents.constData(), size_t(contents.size())); }, mode);
        if (error == EEXIST)
            continue;
        if (error != 0) {
            failure = qt_error_string(error);
            return QString();
        }
        return name;
    }
    failure = QStringLiteral("the names up to %1-%2 are taken").arg(stem).arg(kNamesTried);
    return QString();
}

// The permission bits of the open file; private when they cannot be read.
mode_t permissionsOf(const QFile& file)
{
    struct stat info {};
    return ::fstat(file.handle(), &info) == 0 ? info.st_mode & 0777 : 0600;
}

// Each file's state as last found clean or kept, across the process's stores.
struct Checked {
    QMutex lock;
    QHash<QString, FileStamp> stamps;
};

Checked& checked()
{
    static Checked files;
    return files;
}

} // namespace

bool keepIfDamaged(const QString& path, const Reporter& report, QString* unchecked)
{
    Checked& files = checked();
    const QMutexLocker locker(&files.lock);
    const FileStamp stamp = FileStamp::of(path);
    const auto known = files.stamps.constFind(path);
    if (known != files.stamps.cend() && *known == stamp)
        return true;
    QFile file(path);
    // A missing file has nothing to keep; an unreadable one is reported by the store.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray contents = file.readAll();
    QByteArray written;
    QString failure;
    const Check check = rewritten(path, contents, written, failure);
    if (check != Check::Done) {
        // Not called damaged, and not marked as seen: the next write tries again.
        const QString reason =
            QStringLiteral("The settings file %1 could not be checked for damage (%2)").arg(path, failure);
        // Lines that the rewrite would drop would be lost without a copy.
        if (check == Check::CutShort) {
            report(reason + QStringLiteral(", so it is not written while it cannot be."));
            return false;
        }
        if (unchecked)
            *unchecked = reason + QLatin1Char('.');
        else
            report(reason + QLatin1Char('.'));
        return true;
    }
    if (const QString damaged = damagedLines(contents, written); !damaged.isEmpty()) {
        const QString problem = QStringLiteral("The settings file %1 is damaged at %2; records there may be "
                                               "unreadable or read under another group.")
                                    .arg(path, damaged);
        QString copy = earlierCopy(path, contents);
        if (copy.isEmpty())
            copy = newCopy(path, contents, permissionsOf(file), failure);
        if (copy.isEmpty()) {
            // Not marked as seen: the next write tries again.
            report(problem
                   + QStringLiteral(" No copy of it could be kept beside it (%1), so it is not written while there "
                                    "is none.")
                         .arg(failure));
            return false;
        }
        report(problem + QStringLiteral(" It is kept as it was in %1 before it is written again.").arg(copy));
    }
    files.stamps.insert(path, stamp);
    return true;
}

void markWritten(const QString& path, const FileStamp& stamp)
{
    Checked& files = checked();
    const QMutexLocker locker(&files.lock);
    files.stamps.insert(path, stamp);
}

} // namespace DamagedStoreCopy
