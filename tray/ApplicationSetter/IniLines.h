// An INI-style text file edited line by line: only the lines that change are
// rewritten, with their own line ends; every other byte stays as it was, the
// encoding (8-bit, or UTF-16 with its byte-order mark) included. Saving goes
// through a file written beside the original and renamed over it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextCodec>

inline namespace HuemaroTray {

class IniLines {
public:
    // False when the file cannot be read.
    bool read(const QString& path, bool utf16);
    bool save(const QString& path) const;

    int count() const { return lines.size(); }
    // A line without its line end.
    QString line(int index) const { return lines.at(index); }
    void setLine(int index, const QString& text) { lines[index] = text; }
    // A new line after the index, with the line end of the line before it;
    // after the last line it ends as the file did.
    void insertAfter(int index, const QString& text);

private:
    QStringList lines;
    QStringList endings;
    QTextCodec* codec = nullptr;
    QByteArray header;
};

} // namespace HuemaroTray
