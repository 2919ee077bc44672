// Reading the calibration-matrix list (format in MatrixListFile.h) and putting
// a downloaded list in place of the current one. Both programs use these; each
// logs the results into its own log.
#pragma once

#include <QMap>
#include <QString>
#include <QVector>

namespace MatrixListFile {

struct Entry {
    QString key;        // the display's hardware id as the list writes it
    QString matrixName; // "InternalKey", or "Generic Type <Type>"
};

struct ReadResult {
    bool ok = false;
    // The entries accepted, in the order of the file; on a syntax error the
    // ones before the error.
    QVector<Entry> entries;
    // The name of the document's first element ("DisplayList" in a list).
    QString rootElement;
    // Why reading failed: the untranslated text for the log, and the same
    // text translated in the context "MatrixXMLParser" for the user.
    QString logText;
    QString errorText;
};

ReadResult readList(const QString& path);

// The entries as a map from key to matrix name; a later entry with the same
// key replaces an earlier one.
QMap<QString, QString> entryMap(const QVector<Entry>& entries);

// The matrix name listed for a hardware id, keys compared ignoring letter
// case; empty when the list has none.
QString listedMatrixName(const QMap<QString, QString>& entries, const QString& hardwareId);

struct InstallResult {
    enum class Outcome {
        Installed,  // the download is the list now; the previous list is the backup
        Unreadable, // the download was no list; nothing changed
        NotMoved,   // the files could not be moved; the previous list stays
    };
    Outcome outcome = Outcome::NotMoved;
    ReadResult read;   // the download as read
    QString moveError; // for NotMoved: why
};

// Takes the downloaded file at downloadPath in: it must read as a list first
// (well-formed, with the root element "DisplayList", so that an error page
// served in its place is refused);
// then the current list is copied to the backup beside it and the download
// renamed over it in one step, so a list stays in place whatever fails. The
// download file is gone afterwards in every case.
InstallResult installDownloadedList(const QString& downloadPath, const QString& listPath);

// The backup's path beside the list.
QString backupPath(const QString& listPath);

} // namespace MatrixListFile
