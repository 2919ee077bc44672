#include "DamagedStoreCopy.h"

#include "FileStamp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <algorithm>

namespace DamagedStoreCopy {

namespace {

constexpr int kLinesNamed = 3;
constexpr int kLineTextShown = 80;
// Two damaged states copied within one second get numbered names.
constexpr int kNamesTried = 100;

// Whether the store reads the line as it stands and writes it back: blank, a
// group "[...]" or "key=value", in printable ASCII, which is all that the
// store writes (it escapes every other character). A comment (";") would be
// dropped.
bool readsBack(const char* begin, const char* end)
{
    if (end != begin && end[-1] == '\r')
        --end;
    for (const char* c = begin; c != end; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if ((byte < 0x20 && *c != '\t') || byte > 0x7e)
            return false;
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (begin != end && blank(*begin))
        ++begin;
    while (end != begin && blank(end[-1]))
        --end;
    if (begin == end)
        return true;
    if (*begin == '[')
        return end[-1] == ']';
    return *begin != ';' && std::find(begin, end, '=') != end;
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

// The first damaged lines by number and text; empty when every line reads
// back. The lines are looked at in place: the file is read before each write.
QString damagedLines(const QByteArray& contents)
{
    QStringList named;
    int more = 0;
    const char* const last = contents.constData() + contents.size();
    const char* line = contents.constData();
    for (int number = 1;; ++number) {
        const char* const end = std::find(line, last, '\n');
        if (!readsBack(line, end)) {
            if (named.size() < kLinesNamed)
                named << QStringLiteral("line %1 \"%2\"").arg(number).arg(shown(line, end));
            else
                ++more;
        }
        if (end == last)
            break;
        line = end + 1;
    }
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

// A new file beside the store with its bytes; empty, with the reason in
// failure, when none could be written.
QString newCopy(const QString& path, const QByteArray& contents, QString& failure)
{
    const QString stem =
        path + QLatin1String(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= kNamesTried; ++n) {
        const QString name = n == 1 ? stem : QStringLiteral("%1-%2").arg(stem).arg(n);
        QFile copy(name);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (copy.exists())
                continue;
            failure = copy.errorString();
            return QString();
        }
        if (copy.write(contents) != contents.size() || !copy.flush()) {
            failure = copy.errorString();
            copy.remove();
            return QString();
        }
        return name;
    }
    failure = QStringLiteral("the names up to %1-%2 are taken").arg(stem).arg(kNamesTried);
    return QString();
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

void keepIfDamaged(const QString& path, const Reporter& report)
{
    Checked& files = checked();
    const QMutexLocker locker(&files.lock);
    const FileStamp stamp = FileStamp::of(path);
    const auto known = files.stamps.constFind(path);
    if (known != files.stamps.cend() && *known == stamp)
        return;
    QFile file(path);
    // A missing file has nothing to keep; an unreadable one is reported by the store.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray contents = file.readAll();
    const QString damaged = damagedLines(contents);
    if (!damaged.isEmpty()) {
        const QString problem =
            QStringLiteral("The settings file %1 is damaged at %2; records there may be unreadable or read under "
                           "another group.")
                .arg(path, damaged);
        QString failure;
        QString copy = earlierCopy(path, contents);
        if (copy.isEmpty())
            copy = newCopy(path, contents, failure);
        if (copy.isEmpty()) {
            // Not marked as seen: the next write tries again.
            report(problem
                   + QStringLiteral(" No copy of it could be kept beside it (%1), so what cannot be read is lost "
                                    "when it is written again.")
                         .arg(failure));
            return;
        }
        report(problem + QStringLiteral(" It is kept as it was in %1 before it is written again.").arg(copy));
    }
    files.stamps.insert(path, stamp);
}

} // namespace DamagedStoreCopy
