// The calibration-matrix list "displayTechTypes.xml" on the tray's side: reads
// it (the reader both programs share) into a map from display key to the
// matrix's internal key, and downloads a new list over HTTP.
//
// A download counts only when the server answers 200 in time; the file is
// then read before it replaces the list, the old list is kept as the backup,
// and only then is "CalibrationMatrixDownloaded" set. Anything else (another
// status, a time-out, a page that is no list, malformed XML) leaves the list,
// its backup and the flag as they were.
#pragma once

#include "MatrixListDownload.h"

#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QSettings;

inline namespace HuemaroTray {

class MatrixXMLParser : public QObject {
    Q_OBJECT
public:
    // listPath: where the list lives; the download and the backup go beside
    // it. flagStore: the settings that receive "CalibrationMatrixDownloaded".
    MatrixXMLParser(const QString& listPath, QSettings& flagStore, QObject* parent = nullptr);
    ~MatrixXMLParser() override;

    // Adds the file's entries to the map; false with the error text when the
    // file cannot be opened or is malformed (entries before the error stay).
    bool parse(const QString& path, QString& error);

    QMap<QString, QString> entries() const { return displayKeys; }
    // The internal key listed for a display, keys compared ignoring case;
    // empty when none.
    QString internalKeyFor(const QString& hardwareId) const;

    // Starts a download of the list; false when one is running already or the
    // download file cannot be made.
    bool download(const QUrl& url);
    // Longest silence of the server before a download fails, in ms.
    void setTransferTimeout(int milliseconds) { transferTimeout = milliseconds; }
    static constexpr int kDefaultTransferTimeout = 30000;

    QString listPath() const { return list; }
    QString downloadPath() const;

signals:
    void sgDownloadCalibrationsComplete(bool downloaded, bool parsed);

public slots:
    // A request has ended; error: it brought no list (no answer, or not 200).
    void onHttpRequestFinished(int id, bool error);

private slots:
    void onReadyRead();
    void onReplyFinished();

private:
    QString list;
    QSettings& flags;
    QMap<QString, QString> displayKeys;
    QNetworkAccessManager network;
    QPointer<QNetworkReply> reply;
    MatrixListDownload pending;
    int lastRequest = 0;
    int transferTimeout = kDefaultTransferTimeout;
};

} // namespace HuemaroTray
