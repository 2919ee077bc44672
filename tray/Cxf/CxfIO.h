// One CxF3 document in one of the engine's CxF3 streams, read from and
// written to files or text, with the colours and display-profile parameters
// it carries. Every failure is one error line in the logger and a false (or
// empty) answer.
#pragma once

#include <QByteArray>
#include <QString>

#include "vireon/vireon.h"

class Logger;

class CxfIO {
public:
    // The logger is not owned. Without a stream (the engine refused one)
    // every reading and writing operation fails with its message.
    explicit CxfIO(Logger* logger);
    virtual ~CxfIO();

    CxfIO(const CxfIO&) = delete;
    CxfIO& operator=(const CxfIO&) = delete;

    // readFile of the path when it is set, else readText of the text, else false.
    virtual bool reload();
    virtual bool readFileBytes(const QString& path, QByteArray& bytes);
    virtual bool readFile(const QString& path);
    virtual bool readText(const QString& text);
    // writeFile of the path.
    virtual bool save();
    // Never leaves an empty file: the document text is made before the file is opened.
    virtual bool writeFile(const QString& path);

    // The document as text; empty (logged) when the stream cannot write it.
    QString toText();
    // The colours of every object of the type; the first must be of the
    // engine colour kind. A type the document lacks is true when
    // ignoreMissing is set. Free the colours with CVReleaseChart.
    bool getColors(const QString& objectType, int expectedKind, CVColorRef*& colors, int& count, bool ignoreMissing);
    // Fills the parameters from the document, with its custom attributes.
    bool getDisplayProfileParams(CVProfileDisplayParamsRef params);
    // Replaces the document's parameters with these.
    bool addProfileParams(CVProfileDisplayParamsRef params);

    QString path() const { return filePath; }
    void setPath(const QString& path) { filePath = path; }
    QString text() const { return documentText; }

private:
    CVCxf3StreamRef stream = nullptr;
    Logger* logger;
    QString filePath;
    QString documentText;
};
