// One download of the calibration-matrix list into its temporary file, told
// apart from other requests by the id of the request that fills it. When that
// request ends, a failed download is removed and a good one is taken in over
// the list (MatrixListFile::installDownloadedList). Both programs' list
// parsers keep one.
#pragma once

#include "MatrixListReader.h"

#include <QFile>
#include <QString>

#include <memory>

class MatrixListDownload {
public:
    // Opens the file at path, emptied, for the request and hands it over to
    // be filled. Null, with the reason in why and the running download left
    // as it was, when it cannot be opened.
    QFile* start(const QString& path, int requestId, QString& why);
    // The file of the running download; null when none runs.
    QFile* file() const { return downloadFile.get(); }
    // Ends the download that the request fills: closes its file, then
    // removes it when the request failed, else takes it in over the list at
    // listPath, with installed saying how. False, with nothing done, for any
    // other request or when no download runs.
    bool finish(int requestId, bool failed, const QString& listPath, MatrixListFile::InstallResult& installed);
    // Stops the running download, if any, and removes its file.
    void abandon();

private:
    static constexpr int kNoRequest = -1;

    std::unique_ptr<QFile> downloadFile;
    int request = kNoRequest;
};
