#include "ApplicationSetter/IniLines.h"

#include <QFile>
#include <QSaveFile>

inline namespace HuemaroTray {

bool IniLines::read(const QString& path, bool utf16)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    // The byte-order mark is kept as it is and put back on saving. UTF-16
    // without a mark is little-endian; 8-bit files are taken byte for byte.
    const char* codecName = utf16 ? "UTF-16LE" : "ISO-8859-1";
    header.clear();
    if (utf16 && (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))) {
        codecName = bytes.startsWith("\xff\xfe") ? "UTF-16LE" : "UTF-16BE";
        header = bytes.left(2);
    }
    bytes.remove(0, header.size());
    codec = QTextCodec::codecForName(codecName);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);

    lines.clear();
    endings.clear();
    int start = 0;
    while (start < text.size()) {
        const int newline = text.indexOf(QLatin1Char('\n'), start);
        const int end = newline < 0 ? text.size() : newline;
        // A CR belongs to the line end before an LF and to the file's end
        // after the last line: either way it is written back as it was.
        const bool carriageReturn = end > start && text.at(end - 1) == QLatin1Char('\r');
        lines << text.mid(start, end - start - (carriageReturn ? 1 : 0));
        endings << (newline < 0      ? (carriageReturn ? QStringLiteral("\r") : QString())
                    : carriageReturn ? QStringLiteral("\r\n")
                                     : QStringLiteral("\n"));
        start = end + 1;
    }
    return true;
}

void IniLines::insertAfter(int index, const QString& text)
{
    const QString ending = endings.value(index);
    // After the last line, whose end is the file's end (nothing or a lone CR,
    // neither of them a line end): that line gets the file's usual line end and
    // the file's end moves behind the new line.
    if (!ending.endsWith(QLatin1Char('\n')))
        endings[index] = endings.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    lines.insert(index + 1, text);
    endings.insert(index + 1, ending);
}

bool IniLines::save(const QString& path) const
{
    QString text;
    for (int i = 0; i < lines.size(); ++i)
        text += lines.at(i) + endings.at(i);
    QByteArray bytes = header;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    bytes += codec->fromUnicode(text.constData(), text.size(), &state);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace HuemaroTray
