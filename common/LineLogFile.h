// The one way the programs' logs reach their files: the file is opened and
// emptied when its writer is made, every write goes out whole under one lock
// and is flushed at once, so that threads never tear a line and a crash loses
// none. A file that cannot be opened is said once, as a Qt warning, and drops
// what is written to it.
//
// The log is the program's own file at its own path (base/log_file.h): a
// link, a second name of another file or a FIFO found there is removed and a
// fresh file made in its place, so that what it led to is never emptied or
// written and the start never waits on it.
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
    QString path() const { return filePath; }
    // Why the file could not be opened.
    QString errorString() const { return openError; }

private:
    // Recursive: a message that writing itself raises may come back here
    // through the Qt message route.
    QRecursiveMutex lock;
    const QString filePath;
    QString openError;
    QFile file;
};
