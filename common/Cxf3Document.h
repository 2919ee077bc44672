// One CxF3 document in one of the engine's CxF3 streams: read from files or
// text, written to files or text, with the colours, display-profile
// parameters and custom attributes it carries. Both programs' CxfIO are their
// own names over this one implementation.
//
// Every failure answers false (or empty) and hands one line of text to the
// reporter, so that each program logs it where it logs; without a stream (the
// engine refused one) every operation fails.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "vireon/vireon.h"

class Cxf3Document {
public:
    // Receives the text of each failure; may be empty.
    using Reporter = std::function<void(const QString& message)>;

    explicit Cxf3Document(Reporter reporter);
    ~Cxf3Document();

    Cxf3Document(const Cxf3Document&) = delete;
    Cxf3Document& operator=(const Cxf3Document&) = delete;

    // readFile of the path when it is set, else readText of the text, else
    // false (with nothing to report).
    bool reload();
    // The whole file, read as text, into bytes.
    bool readFileBytes(const QString& path, QByteArray& bytes);
    // Reads the file, keeps its text and parses it.
    bool readFile(const QString& path);
    // Parses the text and keeps it when it parsed.
    bool readText(const QString& text);
    // writeFile of the path.
    bool save();
    // The document as UTF-8 text into the file. Never leaves an empty file:
    // the text is made before the file is opened.
    bool writeFile(const QString& path);

    // The document's text; empty when the stream cannot write it.
    QString toText() const;

    // Appends one object of type name per colour.
    bool addColors(CVColorRef* colors, int count, const QString& name, CVProfileDisplayParamsRef params);
    // Replaces the document's parameters with these.
    bool addProfileParams(CVProfileDisplayParamsRef params);
    bool addCustomAttributes(CVNameValueMapRef map);
    // The colours of every object of the type; the first must be of the
    // engine colour kind. A type the document lacks is true when
    // ignoreMissing is set. Free the colours with CVReleaseChart.
    bool getColors(const QString& objectType, int expectedKind, CVColorRef*& colors, int& count, bool ignoreMissing);
    // Fills the parameters from the document, with its custom attributes.
    bool getDisplayProfileParams(CVProfileDisplayParamsRef params);

    QString path() const { return filePath; }
    void setPath(const QString& path) { filePath = path; }
    QString text() const { return documentText; }
    void setText(const QString& text) { documentText = text; }

private:
    void fail(const QString& message) const;
    // Runs one change of the stream with the engine's error code; false
    // (reported) without a stream.
    bool changeStream(const std::function<void(int* error)>& change);

    CVCxf3StreamRef stream = nullptr;
    Reporter report;
    QString filePath;
    QString documentText;
};
