// One ICC display profile: its file and, while it is being made, the engine's
// display-profile parameters and object. A profile takes over the measured
// patches of a run, builds the profile, saves it with the run's CxF3 data and
// records its file and creation date in the display's record.
//
// Profiles are shared by reference count: the maker holds the first
// reference, retain() adds one and the last release() deletes the object
// through the event loop. The error is sticky: once a step has failed, build()
// and save() answer false.
#pragma once

#include "CxfIO.h"
#include "PatchInfo.h"

#include <QAtomicInt>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include "vireon/vireon.h"

inline namespace HuemaroApp {

class Profile : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY sgPathChanged)
    Q_PROPERTY(int error READ error NOTIFY sgErrorChanged)
public:
    // Error numbers of a profile beside the engine's own.
    enum Error {
        ErrorParameters = 8,       // a parameter setting failed or the custom attributes were not made
        ErrorCxfColors = 12,       // the colour sets did not go into the CxF3 data
        ErrorCopy = 38,            // the file could not be copied to a new path
        ErrorNoObject = 51,        // no engine object or parameters, or no patches
        ErrorUnmeasuredPatch = 69, // a patch without a measurement
        ErrorDictTagMap = 85,      // the dictionary could not be converted
        ErrorRecordNotWritten = 86 // the display's record could not be written; the file is saved
    };

    explicit Profile(QObject* parent = nullptr);
    ~Profile() override;

    virtual void retain();
    // False when this was the last reference (the object is then deleted later).
    virtual bool release();
    virtual void setDisplayName(const QString& name);
    virtual QString displayName() const;

    QString path() const { return filePath; }
    // A new path on a profile with a file copies the file there first.
    void setPath(const QString& path);
    int error() const { return errorNumber; }
    // The system's reason (an errno value) when the file could not be written, else 0.
    int writeReason() const { return writeReasonNumber; }
    // Whether the file at path holds this profile as built.
    Q_INVOKABLE bool isSaved() const { return saved; }
    int referenceCount() const { return references.loadRelaxed(); }

    // The parameters handle with this program's base settings applied; null
    // when the engine cannot make one.
    CVProfileDisplayParamsRef setupParameters();
    // The display-profile object, made or updated from the parameters; null
    // when it cannot be made.
    CVDisplayProfileObjectRef prepareProfileObject();
    // Hands the patches to the engine and their colours to the CxF3 data.
    bool setPatches(const QList<PatchInfo>& patchList);
    QList<PatchInfo> patches() const { return patchList; }
    bool build();
    // Writes the built profile to its path and, on success, the display's
    // record; a record that cannot be written fails the save, but the file
    // stays saved.
    bool save();

    // The run's CxF3 data as it will be embedded.
    const CxfIO& cxf() const { return *cxfData; }

signals:
    void sgPathChanged();
    void sgErrorChanged();

protected:
    // Records a failure: the error number, not saved, sgErrorChanged.
    void fail(int number);
    // The same for a failed engine call, which is logged with its name.
    void failCall(const QString& sourcePosition, const char* call, int number);

private:
    // Settings of setupParameters' table that take more than one engine call.
    void setCreatorDictionary(CVProfileDisplayParamsRef params, int* error);
    static void setFlareAttributes(CVProfileDisplayParamsRef params, int* error);
    void releaseEngineObjects();
    void renewEnginePath();
    QString cxfDocumentText();

    QAtomicInt references{1};
    int errorNumber = 0;
    int writeReasonNumber = 0;
    QString filePath;
    CVUniStringRef enginePath = nullptr;
    QString display;
    CVProfileDisplayParamsRef parameters = nullptr;
    CVDisplayProfileObjectRef object = nullptr;
    std::unique_ptr<CxfIO> cxfData;
    bool saved = false;
    bool parametersPending = true;
    QList<PatchInfo> patchList;
};

} // namespace HuemaroApp
