#include "matrixselector/MatrixXMLParser.h"

#include "ApplicationPaths.h"
#include "CalibrationMatrixList.h"
#include "Logger.h"
#include "SharedNames.h"
#include "base/atomic_file.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QXmlStreamReader>

#include <cstring>

namespace {

QString productFile(const char* name)
{
    return ApplicationPaths::instance().commonProductFolder() + QLatin1String(name);
}

} // namespace

MatrixXMLParser* MatrixXMLParser::instance()
{
    // Owned by the selector, which deletes it at exit.
    static MatrixXMLParser* parser = new MatrixXMLParser;
    return parser;
}

MatrixXMLParser::MatrixXMLParser()
    : list(productFile(CalibrationMatrixList::kFileName))
    , temp(productFile(CalibrationMatrixList::kDownloadFileName))
{
    QString ignored;
    parseFile(list, ignored);
}

MatrixXMLParser::~MatrixXMLParser() = default;

bool MatrixXMLParser::parseFile(const QString& path, QString& errorText)
{
    return readList(path, types, errorText);
}

bool MatrixXMLParser::readList(const QString& path, QMap<QString, QString>& entries, QString& errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Failed to parse xml file %1").arg(path));
        errorText = tr("Failed to parse xml file %1").arg(path);
        return false;
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement
            || reader.name() != QLatin1String(CalibrationMatrixList::kDisplayElement))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QLatin1String keyName(CalibrationMatrixList::kKeyAttribute);
        const QLatin1String typeName(CalibrationMatrixList::kTypeAttribute);
        const QLatin1String internalKeyName(CalibrationMatrixList::kInternalKeyAttribute);
        if (!attributes.hasAttribute(keyName) || !attributes.hasAttribute(typeName))
            continue;
        const QString key = attributes.value(keyName).toString();
        // The type stays text here, so that "Type" values are named as written.
        const QString name = attributes.hasAttribute(internalKeyName)
                                 ? attributes.value(internalKeyName).toString()
                                 : QStringLiteral("Generic Type %1").arg(attributes.value(typeName).toString());
        appLog()->info(key + QLatin1Char(' ') + name);
        entries[key] = name;
    }
    if (reader.hasError()) {
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Error parsing xml: %1").arg(reader.errorString()));
        errorText = tr("Error parsing xml: %1").arg(reader.errorString());
        return false;
    }
    return true;
}

QString MatrixXMLParser::calibrationTypeName(const QString& hardwareId) const
{
    for (auto entry = types.cbegin(); entry != types.cend(); ++entry) {
        if (entry.key().compare(hardwareId, Qt::CaseInsensitive) == 0)
            return entry.value();
    }
    return CalibrationMatrixList::defaultMatrixName(hardwareId);
}

QFile* MatrixXMLParser::startDownload(int id)
{
    if (!ApplicationPaths::instance().makePath(QFileInfo(temp).absolutePath()))
        return nullptr;
    auto file = std::make_unique<QFile>(temp);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    downloadFile = std::move(file);
    requestId = id;
    return downloadFile.get();
}

void MatrixXMLParser::onHttpRequestFinished(int id, bool error)
{
    if (id != requestId || !downloadFile)
        return;
    downloadFile->close();
    bool listRead = false;
    if (error) {
        downloadFile->remove();
    } else {
        // The new list must read cleanly before it may replace a working one.
        QMap<QString, QString> downloaded;
        QString errorText;
        if (!readList(temp, downloaded, errorText)) {
            downloadFile->remove();
        } else if (!replaceList(errorText)) {
            showConfigurationFailure(errorText);
        } else {
            types = downloaded;
            listRead = true;
        }
    }
    dropDownload();
    emit sgDownloadCalibrationsComplete(!error, listRead);
}

bool MatrixXMLParser::replaceList(QString& errorText)
{
    if (QFileInfo::exists(list)) {
        // The backup is a copy, so that a list stays in place whatever fails next.
        const QString backup =
            QFileInfo(list).absolutePath() + QLatin1Char('/') + QLatin1String(CalibrationMatrixList::kBackupFileName);
        QFile::remove(backup);
        QFile current(list);
        if (!current.copy(backup)) {
            errorText = current.errorString();
            return false;
        }
    }
    QFile downloaded(temp);
    if (!downloaded.open(QIODevice::ReadOnly)) {
        errorText = downloaded.errorString();
        return false;
    }
    const QByteArray bytes = downloaded.readAll();
    downloaded.close();
    // Replaced in one step: a reader sees the old list or the new one.
    if (const int error = hbase::replaceFile(QFile::encodeName(list).toStdString(),
                                             std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
        errorText = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    downloaded.remove();
    return true;
}

void MatrixXMLParser::showConfigurationFailure(const QString& reason)
{
    downloadFile->remove();
    appLog()->error(HUEMARO_SOURCE_POSITION,
                    QStringLiteral("The downloaded calibration matrix list could not be put in place: %1").arg(reason));
    // Not modal, so that the event loop (and whatever waits on it) goes on.
    auto* box = new QMessageBox(QMessageBox::Information, QLatin1String(SharedNames::kApplicationName),
                                tr("Download calibration matrix was successful, but was unable to configure it "
                                   "correctly.: %1.")
                                    .arg(reason),
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MatrixXMLParser::dropDownload()
{
    downloadFile.reset();
    requestId = kNoRequest;
}
