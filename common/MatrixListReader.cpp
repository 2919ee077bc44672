#include "MatrixListReader.h"

#include "MatrixListFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace MatrixListFile {

namespace {

const char kTranslationContext[] = "MatrixXMLParser";

void fail(ReadResult& result, const char* message, const QString& argument)
{
    result.ok = false;
    result.logText = QString::fromLatin1(message).arg(argument);
    result.errorText = QCoreApplication::translate(kTranslationContext, message).arg(argument);
}

// rename(2): replaces the target in one step.
bool renameOver(const QString& from, const QString& to, QString& error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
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
    if (QFileInfo::exists(listPath)) {
        // A copy, so that the current list stays in place until the rename;
        // made beside the backup first, so that a failed copy keeps the old backup.
        const QString backup = backupPath(listPath);
        const QString partial = backup + QStringLiteral(".partial");
        QFile::remove(partial);
        QFile current(listPath);
        if (!current.copy(partial)) {
            result.moveError = current.errorString();
            QFile::remove(downloadPath);
            return result;
        }
        if (!renameOver(partial, backup, result.moveError)) {
            QFile::remove(partial);
            QFile::remove(downloadPath);
            return result;
        }
    }
    if (!renameOver(downloadPath, listPath, result.moveError)) {
        QFile::remove(downloadPath);
        return result;
    }
    result.outcome = InstallResult::Outcome::Installed;
    return result;
}

} // namespace MatrixListFile
