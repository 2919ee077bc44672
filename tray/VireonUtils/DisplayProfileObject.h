// Rebuilds an existing display profile for a new ambient light level from
// the file alone: the CxF3 document the engine embedded in the profile holds
// the run's target and measured patches, its flare measurements and its
// display-profile parameters. initFromProfile recreates the engine's object
// from that document; updateProfileWithAmbient sets the new level, rebuilds
// and saves over the file (the engine writes a file beside it and renames it
// over the old one, so a failed save leaves the old profile whole).
//
// Each initFromProfile starts afresh, so one object serves one display after
// another; between a display's two calls it must not serve another display.
#pragma once

#include "Cxf/CxfIO.h"

#include <QMap>
#include <QString>

#include <memory>

#include "vireon/vireon.h"

inline namespace HuemaroTray {

class Logger;

class DisplayProfileObject {
public:
    // The logger is not owned.
    explicit DisplayProfileObject(Logger* logger);
    virtual ~DisplayProfileObject();

    DisplayProfileObject(const DisplayProfileObject&) = delete;
    DisplayProfileObject& operator=(const DisplayProfileObject&) = delete;

    // False for a file without a readable document, without parameters, or
    // without at least one pair of targets and measurements; the object is
    // then empty, and updateProfileWithAmbient refuses.
    virtual bool initFromProfile(const QString& profilePath);
    virtual bool updateProfileWithAmbient(const QString& profilePath, int lux);
    // Adds the tags to the profile's dictionary ('meta'), replacing values.
    virtual bool setDictTags(const QMap<QString, QString>& tags);
    virtual bool usesCIECAM02();
    virtual bool hasFlare() const;
    // Hands the engine every target/measurement pair the document holds.
    virtual bool setAllPatches();
    // A pair the document lacks is no failure.
    virtual bool setPatchesOfType(const QString& targetType, const QString& measurementType);

    bool setAmbient(double lux);
    // lux gets -1.0 first; true for a level that is not negative.
    bool ambientLux(double& lux);
    bool addFlareMeasurements(const QString& objectType, CVProfileDisplayParamsRef params);

protected:
    Logger* log() const { return logger; }

private:
    bool initialise(const QString& profilePath);
    void release();

    CVDisplayProfileObjectRef object = nullptr;
    CVProfileDisplayParamsRef params = nullptr;
    CVNameValueMapRef dictMap = nullptr;
    bool flare = false;
    // Pairs handed to the engine since the last initFromProfile.
    int patchPairs = 0;
    std::unique_ptr<CxfIO> cxfReader;
    Logger* logger;
};

} // namespace HuemaroTray
