// The one way the programs' logs reach their files: the file is opened and
// emptied when its writer is made, every write goes out whole under one lock
// and is flushed at once, so that threads never tear a line and a crash loses
// none. A file that cannot be opened drops what is written to it.
#pragma once

#include <QFile>
#include <QRecursiveMutex>
#include <QString>

class LineLogFile {
public:
    // An empty path makes a writer without a file.
    explicit LineLogFile(const QString& path);

    LineLogFile(const LineLogFile&) = delete;
    LineLogFile& operator=(const LineLogFile&) = delete;

    // The text as it is (the caller adds the line end), as UTF-8.
    void write(const QString& text);

    bool isOpen() const { return file.isOpen(); }
    QString path() const { return file.fileName(); }
    // Why the file could not be opened.
    QString errorString() const { return file.errorString(); }

private:
    // Recursive: a message that writing itself raises may come back here
    // through the Qt message route.
    QRecursiveMutex lock;
    QFile file;
};
