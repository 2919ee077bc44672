// A CxF3 document held in one of the engine's CxF3 streams: colour sets,
// profile parameters and custom attributes go in, the document text comes out.
// This program's names over the document both programs share; failures are
// answered, not logged.
#pragma once

#include "Cxf3Document.h"

#include <QByteArray>
#include <QString>

inline namespace HuemaroApp {

class CxfIO : private Cxf3Document {
public:
    // Opens the stream; without one every operation answers false.
    CxfIO();
    virtual ~CxfIO() = default;

    // From the file path when it is set, else from the content, else false.
    virtual bool read() { return reload(); }
    // The whole file, read as text, into bytes.
    virtual bool readFile(const QString& path, QByteArray& bytes) { return readFileBytes(path, bytes); }
    // Reads the file, keeps its text as the content and parses it.
    virtual bool readFromFile(const QString& path) { return Cxf3Document::readFile(path); }
    virtual bool readFromString(const QString& text) { return readText(text); }
    // writeToFile with the file path.
    virtual bool write() { return save(); }
    // The document as UTF-8 text into the file at path; false, with no file
    // written, when the stream cannot give the text.
    virtual bool writeToFile(const QString& path) { return writeFile(path); }

    using Cxf3Document::addColors;
    using Cxf3Document::addCustomAttributes;
    using Cxf3Document::addProfileParams;
    // The document's text; empty when the stream cannot write it.
    QString toString() const { return toText(); }

    QString filePath() const { return path(); }
    void setFilePath(const QString& filePath) { setPath(filePath); }
    QString content() const { return text(); }
    void setContent(const QString& content) { setText(content); }
};

} // namespace HuemaroApp
