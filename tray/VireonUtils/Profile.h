// One ICC profile file opened through the engine: its metadata (the 'meta'
// dictionary, such as "CreatorApp"), the CxF3 document the engine embedded
// when it built the profile, and its colour space. One object serves one
// file; make a new one for each file.
#pragma once

#include "Cxf/CxfIO.h"

#include <QMap>
#include <QString>

#include <memory>

#include "vireon/vireon.h"

inline namespace HuemaroTray {

class Logger;

class Profile {
public:
    // The logger is not owned and receives every error line.
    explicit Profile(Logger* logger);
    virtual ~Profile();

    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Opens the file; true with a handle and no engine error.
    virtual bool load(const QString& path);
    // Exact, case-sensitive comparison of the metadata value.
    virtual bool metaDataEquals(const QString& key, const QString& value);
    // Inserts every entry, replacing existing values.
    virtual void setMetaData(const QMap<QString, QString>& values);
    virtual QMap<QString, QString> metaData() const;
    virtual CVProfileDisplayParamsRef displayParams() const;
    virtual CVProfileRef handle() const;
    virtual bool colorSpace(int& space);
    virtual QString path() const;
    virtual bool usesCIECAM02();
    virtual bool ambientLux(double& lux);
    // Drops the engine handle and parameters and the document read so far;
    // the metadata stays.
    virtual void reset();
    virtual void loadMetaData();
    // Reads the embedded document into the CxF3 reader once.
    virtual bool loadCxf();

protected:
    Logger* log() const { return logger; }
    CxfIO& cxf() { return *cxfReader; }
    bool isCxfLoaded() const { return cxfLoaded; }
    // Takes over the parameters (the previous ones are released).
    void setDisplayParams(CVProfileDisplayParamsRef params);

private:
    CVProfileRef profileHandle = nullptr;
    CVProfileDisplayParamsRef parameters = nullptr;
    QMap<QString, QString> values;
    std::unique_ptr<CxfIO> cxfReader;
    Logger* logger;
    bool metaDataLoaded = false;
    bool cxfLoaded = false;
    QString filePath;
};

} // namespace HuemaroTray
