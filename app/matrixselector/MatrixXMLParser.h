// Reads the calibration-matrix list "displayTechTypes.xml" from the shared data
// folder and answers which calibration type suits a display's hardware id.
// It also takes a downloaded list in: the new file is read before it replaces
// the current one, which is kept as the backup.
#pragma once

#include "MatrixListDownload.h"
#include "MatrixListReader.h"

#include <QFile>
#include <QMap>
#include <QObject>
#include <QString>

inline namespace HuemaroApp {

class MatrixXMLParser : public QObject {
    Q_OBJECT
public:
    // The one parser, made on first use with no parent.
    static MatrixXMLParser* instance();

    // Reads the list of the shared data folder; a missing or broken list
    // leaves only the fallback by hardware id.
    MatrixXMLParser();
    ~MatrixXMLParser() override;

    // Adds the entries of the file at path to the known types. False with
    // errorText when the file cannot be opened or is not well-formed; the
    // entries read before the error are kept.
    bool parseFile(const QString& path, QString& errorText);
    // The calibration-type name for a display's hardware id.
    QString calibrationTypeName(const QString& hardwareId) const;

    QString listPath() const { return list; }
    QString tempPath() const { return temp; }

    // Opens the download's temporary file for a request with the given id and
    // hands it to the caller to fill; null when it cannot be opened. The
    // parser keeps owning it until onHttpRequestFinished.
    QFile* startDownload(int requestId);

public slots:
    // A request has ended; error tells whether it failed.
    void onHttpRequestFinished(int id, bool error);

signals:
    // requestSucceeded: the download itself worked; listRead: the new list is
    // in place and was read.
    void sgDownloadCalibrationsComplete(bool requestSucceeded, bool listRead);

private:
    // Reads a list file into entries; see parseFile.
    static bool readList(const QString& path, QMap<QString, QString>& entries, QString& errorText);
    // Logs what was read and adds its entries.
    static void takeResult(const MatrixListFile::ReadResult& result, QMap<QString, QString>& entries,
                           QString& errorText);
    void showConfigurationFailure(const QString& reason);

    QMap<QString, QString> types;
    QString list;
    QString temp;
    MatrixListDownload download;
};

} // namespace HuemaroApp
