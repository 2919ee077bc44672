#include "MatrixListDownload.h"

#include <utility>

QFile* MatrixListDownload::start(const QString& path, int requestId, QString& why)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        why = file->errorString();
        return nullptr;
    }
    downloadFile = std::move(file);
    request = requestId;
    return downloadFile.get();
}

bool MatrixListDownload::finish(int requestId, bool failed, const QString& listPath,
                                MatrixListFile::InstallResult& installed)
{
    if (requestId != request || !downloadFile)
        return false;
    downloadFile->close();
    if (failed)
        downloadFile->remove();
    else
        installed = MatrixListFile::installDownloadedList(downloadFile->fileName(), listPath);
    downloadFile.reset();
    request = kNoRequest;
    return true;
}

void MatrixListDownload::abandon()
{
    if (downloadFile)
        downloadFile->remove();
    downloadFile.reset();
    request = kNoRequest;
}
