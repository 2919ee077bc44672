/*
 * Keeps a map from display key to matrix internal key and refreshes the list file over HTTP. parse
 * reads a file through MatrixListFile and merges its entries into the map. download opens the
 * pending file under a new request number, and onReadyRead and onReplyFinished stream the reply
 * into it. onHttpRequestFinished lets pending.finish install the file beside the list, replaces
 * the map and sets the flag only when the install read succeeds, then emits
 * sgDownloadCalibrationsComplete. A non-null pending.file() marks a running download and blocks a
 * second one.
 */
#include "vud3/MatrixXMLParser.h"

#include "MatrixListFile.h"
#include "MatrixListReader.h"
#include "Common/MeasurementLogger.h"
#include "SharedNames.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

inline namespace HuemaroTray {

namespace {

// Any other status, even another 2xx such as 204, marks the download as failed.
constexpr int kHttpOk = 200;

MeasurementLogger* misc()
{
    return MeasurementLogger::getLogger(QLatin1String(kMiscLoggerName));
}

// Logs and adds what a read found.
void take(const MatrixListFile::ReadResult& result, QMap<QString, QString>& entries)
{
    // QMap::insert replaces the value, so for a repeated key the last matrix name wins.
    for (const MatrixListFile::Entry& entry : result.entries) {
        misc()->writeLine(entry.key + QLatin1Char(' ') + entry.matrixName);
        entries.insert(entry.key, entry.matrixName);
    }
    // A failed read is logged even when it yielded some entries before the error.
    if (!result.ok)
        misc()->log(QStringLiteral("MatrixXMLParser"), result.logText);
}

} // namespace

MatrixXMLParser::MatrixXMLParser(const QString& listPath, QSettings& flagStore, QObject* parent)
    : QObject(parent)
    , list(listPath)
    , flags(flagStore)
{
}

MatrixXMLParser::~MatrixXMLParser()
{
    // Disconnecting first keeps the finished signal that abort can emit from reaching
    // onReplyFinished while this object is being destroyed.
    if (reply) {
        reply->disconnect(this);
        reply->abort();
    }
    pending.abandon();
}

QString MatrixXMLParser::downloadPath() const
{
    return QFileInfo(list).absolutePath() + QLatin1Char('/') + QLatin1String(MatrixListFile::kDownloadFileName);
}

bool MatrixXMLParser::parse(const QString& path, QString& error)
{
    const MatrixListFile::ReadResult result = MatrixListFile::readList(path);
    // Entries are merged, so keys from earlier files stay unless this file lists them again.
    take(result, displayKeys);
    if (!result.ok)
        error = result.errorText;
    return result.ok;
}

QString MatrixXMLParser::internalKeyFor(const QString& hardwareId) const
{
    return MatrixListFile::listedMatrixName(displayKeys, hardwareId);
}

bool MatrixXMLParser::download(const QUrl& url)
{
    if (pending.file())
        return false;
    QString why;
    // The next number is passed before lastRequest is incremented, so a start that fails uses up
    // no number.
    if (!pending.start(downloadPath(), lastRequest + 1, why)) {
        misc()->log(QStringLiteral("MatrixXMLParser"),
                    QStringLiteral("Cannot write the download %1: %2").arg(downloadPath(), why));
        return false;
    }
    ++lastRequest;
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeout);
    reply = network.get(request);
    // The number travels with the reply so that pending.finish can tell which request its file
    // belongs to.
    reply->setProperty("requestId", lastRequest);
    connect(reply, &QNetworkReply::readyRead, this, &MatrixXMLParser::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &MatrixXMLParser::onReplyFinished);
    return true;
}

void MatrixXMLParser::onReadyRead()
{
    if (reply && pending.file())
        pending.file()->write(reply->readAll());
}

void MatrixXMLParser::onReplyFinished()
{
    // The reply is taken from sender() rather than the reply member, so the reply that finished is
    // the one handled.
    QNetworkReply* finished = qobject_cast<QNetworkReply*>(sender());
    if (!finished)
        return;
    // deleteLater keeps the reply readable for the rest of this call.
    finished->deleteLater();
    const int status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply with no network error but status 204 still counts as failed.
    const bool failed = finished->error() != QNetworkReply::NoError || status != kHttpOk;
    if (failed) {
        misc()->log(QStringLiteral("MatrixXMLParser"),
                    QStringLiteral("Download of the calibration matrix list from %1 failed (HTTP status %2): %3")
                        .arg(finished->url().toString())
                        .arg(status)
                        .arg(finished->errorString()));
    } else if (pending.file()) {
        // Bytes not yet delivered through readyRead are written before the file is finished; after
        // a failure nothing more is written.
        pending.file()->write(finished->readAll());
    }
    onHttpRequestFinished(finished->property("requestId").toInt(), failed);
}

void MatrixXMLParser::onHttpRequestFinished(int id, bool error)
{
    using MatrixListFile::InstallResult;
    InstallResult installed;
    // When finish refuses the id, nothing is logged or emitted.
    if (!pending.finish(id, error, list, installed))
        return;
    bool parsed = false;
    if (!error) {
        if (installed.outcome == InstallResult::Outcome::Installed) {
            // A fresh map replaces the old one, so keys missing from the new list are dropped;
            // sync writes the flag to storage at once.
            QMap<QString, QString> fresh;
            take(installed.read, fresh);
            displayKeys = fresh;
            flags.setValue(QLatin1String(SharedNames::kCalibrationMatrixDownloadedKey), true);
            flags.sync();
            parsed = true;
        } else if (installed.outcome == InstallResult::Outcome::Unreadable) {
            misc()->log(
                QStringLiteral("MatrixXMLParser"),
                QStringLiteral("The downloaded calibration matrix list was not taken: %1").arg(installed.read.logText));
        } else {
            misc()->log(QStringLiteral("MatrixXMLParser"),
                        QStringLiteral("Download calibration matrix was successful, but was unable to configure "
                                       "it correctly.: %1.")
                            .arg(installed.moveError));
        }
    }
    // downloaded reflects only the request, so (true, false) means the reply arrived but was not
    // installed or not readable.
    emit sgDownloadCalibrationsComplete(!error, parsed);
}

} // namespace HuemaroTray
