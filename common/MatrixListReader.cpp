#include "MatrixListReader.h"

#include "MatrixListFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cstring>
#include <string_view>

#include "base/atomic_file.h"

namespace MatrixListFile {

namespace {

const char kTranslationContext[] = "MatrixXMLParser";

void fail(ReadResult& result, const char* message, const QString& argument)
{
    result.ok = false;
    result.logText = QString::fromLatin1(message).arg(argument);
    result.errorText = QCoreApplication::translate(kTranslationContext, message).arg(argument);
}

// Replaces `target` with `bytes` through the base layer: synced, renamed over
// the target, never half written.
bool replaceWith(const QString& target, const QByteArray& bytes, QString& error)
{
    const int failure = hbase::replaceFile(QFile::encodeName(target).toStdString(),
                                           std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (failure != 0)
        error = QString::fromLocal8Bit(std::strerror(failure));
    return failure == 0;
}

// The whole content of `path`, or false with the reason.
bool readAll(const QString& path, QByteArray& bytes, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

ReadResult readList(const QString& path)
{
    ReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fail(result, QT_TRANSLATE_NOOP("MatrixXMLParser", "Failed to parse xml file %1"), path);
        return result;
    }
    QXmlStreamReader reader(&file);
    const QLatin1String keyName(kKeyAttribute);
    const QLatin1String typeName(kTypeAttribute);
    const QLatin1String internalKeyName(kInternalKeyAttribute);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (result.rootElement.isEmpty())
            result.rootElement = reader.name().toString();
        if (reader.name() != QLatin1String(kDisplayElement))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString key = attributes.value(keyName).toString();
        const QString type = attributes.value(typeName).toString();
        if (key.isEmpty() || type.isEmpty())
            continue;
        result.entries.append({key, matrixName(attributes.value(internalKeyName).toString(), type)});
    }
    if (reader.hasError()) {
        fail(result, QT_TRANSLATE_NOOP("MatrixXMLParser", "Error parsing xml: %1"), reader.errorString());
        return result;
    }
    result.ok = true;
    return result;
}

QMap<QString, QString> entryMap(const QVector<Entry>& entries)
{
    QMap<QString, QString> map;
    for (const Entry& entry : entries)
        map.insert(entry.key, entry.matrixName);
    return map;
}

QString listedMatrixName(const QMap<QString, QString>& entries, const QString& hardwareId)
{
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        if (entry.key().compare(hardwareId, Qt::CaseInsensitive) == 0)
            return entry.value();
    }
    return QString();
}

QString backupPath(const QString& listPath)
{
    return QFileInfo(listPath).absolutePath() + QLatin1Char('/') + QLatin1String(kBackupFileName);
}

InstallResult installDownloadedList(const QString& downloadPath, const QString& listPath)
{
    InstallResult result;
    result.read = readList(downloadPath);
    if (result.read.ok && result.read.rootElement != QLatin1String(kRootElement)) {
        fail(result.read, QT_TRANSLATE_NOOP("MatrixXMLParser", "Error parsing xml: %1"),
             QStringLiteral("the document is <%1>, not a <%2> list")
                 .arg(result.read.rootElement, QLatin1String(kRootElement)));
    }
    if (!result.read.ok) {
        QFile::remove(downloadPath);
        result.outcome = InstallResult::Outcome::Unreadable;
        return result;
    }
    QByteArray downloaded;
    QByteArray current;
    // The old list becomes the backup before the new one takes its place; a step
    // that fails leaves both as they were.
    const bool installed = readAll(downloadPath, downloaded, result.moveError)
                           && (!QFileInfo::exists(listPath)
                               || (readAll(listPath, current, result.moveError)
                                   && replaceWith(backupPath(listPath), current, result.moveError)))
                           && replaceWith(listPath, downloaded, result.moveError);
    QFile::remove(downloadPath);
    if (!installed)
        return result;
    result.outcome = InstallResult::Outcome::Installed;
    return result;
}

} // namespace MatrixListFile
