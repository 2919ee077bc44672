// One CxF3 document in one of the engine's CxF3 streams, read from and
// written to files or text, with the colours and display-profile parameters
// it carries: the tray's names over the document both programs share. Every
// failure is one error line in the logger and a false (or empty) answer.
#pragma once

#include "Cxf3Document.h"

#include <QByteArray>
#include <QString>

inline namespace HuemaroTray {

class Logger;

class CxfIO : private Cxf3Document {
public:
    // The logger is not owned. Without a stream (the engine refused one)
    // every reading and writing operation fails with its message.
    explicit CxfIO(Logger* logger);
    virtual ~CxfIO() = default;

    // The reading and writing operations, each one a slot of its own.
    virtual bool reload() { return Cxf3Document::reload(); }
    virtual bool readFileBytes(const QString& path, QByteArray& bytes)
    {
        return Cxf3Document::readFileBytes(path, bytes);
    }
    virtual bool readFile(const QString& path) { return Cxf3Document::readFile(path); }
    virtual bool readText(const QString& text) { return Cxf3Document::readText(text); }
    virtual bool save() { return Cxf3Document::save(); }
    virtual bool writeFile(const QString& path) { return Cxf3Document::writeFile(path); }

    using Cxf3Document::addProfileParams;
    using Cxf3Document::getColors;
    using Cxf3Document::getDisplayProfileParams;
    using Cxf3Document::path;
    using Cxf3Document::setPath;
    using Cxf3Document::text;
    using Cxf3Document::toText;
};

} // namespace HuemaroTray
