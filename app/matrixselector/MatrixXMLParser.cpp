/*
 * Keeps a map from hardware-id key to calibration-matrix name, filled at construction from the
 * list file in the shared product folder. Lookups fall back to MatrixListFile's default name when
 * the map has no entry. A download runs in three steps: startDownload opens the temporary file
 * through the download helper, and onHttpRequestFinished has that helper install the file over the
 * list path and read it. Only an Installed outcome replaces the map.
 */
#include "matrixselector/MatrixXMLParser.h"

#include "ApplicationPaths.h"
#include "MatrixListFile.h"
#include "MatrixListReader.h"
#include "Logger.h"
#include "SharedNames.h"

#include <QFileInfo>
#include <QMessageBox>

inline namespace HuemaroApp {

namespace {

// The folder and name are joined as they are; no separator is added.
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
    : list(productFile(MatrixListFile::kFileName))
    , temp(productFile(MatrixListFile::kDownloadFileName))
{
    // The error text is dropped, so a missing or broken list only logs. The map keeps whatever
    // entries were read.
    QString ignored;
    parseFile(list, ignored);
}

MatrixXMLParser::~MatrixXMLParser() = default;

bool MatrixXMLParser::parseFile(const QString& path, QString& errorText)
{
    // Entries are merged into the current map, and a key read again replaces the earlier matrix
    // name.
    return readList(path, types, errorText);
}

bool MatrixXMLParser::readList(const QString& path, QMap<QString, QString>& entries, QString& errorText)
{
    const MatrixListFile::ReadResult result = MatrixListFile::readList(path);
    takeResult(result, entries, errorText);
    return result.ok;
}

void MatrixXMLParser::takeResult(const MatrixListFile::ReadResult& result, QMap<QString, QString>& entries,
                                 QString& errorText)
{
    for (const MatrixListFile::Entry& entry : result.entries) {
        appLog()->info(entry.key + QLatin1Char(' ') + entry.matrixName);
        // Every entry is logged. A later entry with the same key overwrites an earlier one.
        entries[entry.key] = entry.matrixName;
    }
    if (!result.ok) {
        appLog()->error(HUEMARO_SOURCE_POSITION, result.logText);
        // errorText is written only on failure and is left as it was otherwise.
        errorText = result.errorText;
    }
}

QString MatrixXMLParser::calibrationTypeName(const QString& hardwareId) const
{
    const QString listed = MatrixListFile::listedMatrixName(types, hardwareId);
    return listed.isEmpty() ? MatrixListFile::defaultMatrixName(hardwareId) : listed;
}

QFile* MatrixXMLParser::startDownload(int id)
{
    // Null when the folder cannot be made. The helper's reason is discarded.
    if (!ApplicationPaths::instance().makePath(QFileInfo(temp).absolutePath()))
        return nullptr;
    QString why;
    return download.start(temp, id, why);
}

void MatrixXMLParser::onHttpRequestFinished(int id, bool error)
{
    // The new list must read cleanly before it may replace a working one.
    using MatrixListFile::InstallResult;
    InstallResult installed;
    // When finish returns false, nothing is applied or signalled.
    if (!download.finish(id, error, list, installed))
        return;
    bool listRead = false;
    if (!error) {
        QMap<QString, QString> downloaded;
        QString errorText;
        takeResult(installed.read, downloaded, errorText);
        // NotMoved keeps the old map and tells the user. Any other outcome besides Installed
        // changes nothing silently.
        if (installed.outcome == InstallResult::Outcome::NotMoved) {
            showConfigurationFailure(installed.moveError);
        } else if (installed.outcome == InstallResult::Outcome::Installed) {
            // The map is replaced whole, not merged as parseFile does.
            types = downloaded;
            listRead = true;
        }
    }
    // Installed gives (true, true), a failed request gives (false, false), and NotMoved gives
    // (true, false).
    emit sgDownloadCalibrationsComplete(!error, listRead);
}

void MatrixXMLParser::showConfigurationFailure(const QString& reason)
{
    appLog()->error(HUEMARO_SOURCE_POSITION,
                    QStringLiteral("The downloaded calibration matrix list could not be put in place: %1").arg(reason));
    // Not modal, so that the event loop (and whatever waits on it) goes on.
    auto* box = new QMessageBox(QMessageBox::Information, QLatin1String(SharedNames::kApplicationName),
                                tr("Download calibration matrix was successful, but was unable to configure it "
                                   "correctly.: %1.")
                                    .arg(reason),
                                QMessageBox::Ok);
    // The box frees itself when closed. open() returns at once.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace HuemaroApp
