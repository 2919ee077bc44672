// One profiling run on one display: which patch the QML shows next, the
// measurement it hands back for each patch, the test that the instrument sits
// on the screen, two batches of targets from the profile-building engine, and
// at the end the hand-over to the profile, which is built and saved.
//
// The model never talks to the instrument: the QML shows the colour of
// sgShowPatch, asks the instrument model to measure and passes the result to
// measurementRecieved.
#pragma once

#include "PatchInfo.h"
#include "PatchPause.h"
#include "PatchMeasurementData.h"
#include "Profile.h"
#include "ProfileModelReference.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QQuickItem;

inline namespace HuemaroApp {

class MeasurementModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int error READ error NOTIFY errorChanged)
    Q_PROPERTY(QColor colorPatch READ colorPatch NOTIFY sgShowPatch)
    Q_PROPERTY(QString state READ state RESET reset NOTIFY sgStateChange)
    Q_PROPERTY(QString measureStep READ measureStep NOTIFY sgMeasureStepChange)
public:
    enum State {
        Waiting = 0,
        Measuring = 1,
        Finished = 2
    };
    enum Step {
        StepDeviceOnScreen = 0,
        StepFirstBatch = 1,
        StepSecondBatch = 2
    };

    // What the QML shows as the length of a run.
    static constexpr int kPatchesCount = 173;
    // The pause before the patch after the white one, and before every other.
    static constexpr int kFirstPatchDelayMs = 1000;
    static constexpr int kPatchDelayMs = 200;
    // White and black must differ by more than this luminance.
    static constexpr double kMinimumWhiteBlackDelta = 10.0;

    explicit MeasurementModel(QObject* parent = nullptr);
    ~MeasurementModel() override;

    // Replaces the pause before the next patch (a TimerPatchPause until then);
    // a pause still running is stopped.
    void setPatchPause(std::unique_ptr<PatchPause> pause);

    int error() const { return errorNumber; }
    QColor colorPatch() const;
    QString state() const;
    QString measureStep() const;

    int stateNumber() const { return stateValue; }
    int measureStepNumber() const { return step; }
    int patchIndex() const { return index; }
    int displayIndex() const { return display; }
    QList<PatchInfo> patches() const { return patchList; }
    Profile* profile() const { return heldProfile.get(); }

signals:
    void errorChanged(int newError);
    void sgShowPatch(QColor color);
    void sgStateChange();
    void sgMeasureStepChange();
    void sgMeasurementsFinished();

public slots:
    void reset();
    int patchesCount() const;
    void onStartMeasuring(Profile* profile, int displayCurrentIndex);
    void measurementRecieved(PatchMeasurementData pm);
    void hideCursor(QQuickItem* object);
    void showCursor(QQuickItem* object);
    // The screen saver and the machine's idle sleep; a run holds both off from
    // its first patch until it ends, however it ends.
    void enableScreenPowerSavers();
    void disableScreenPowerSavers();
    // The error as a sentence for the user.
    QString errorText(int code) const;

private slots:
    void nextPatch();

private:
    // Shows the patch at index; only a measure command sent from now on measures it.
    void showPatch();
    void addWhiteAndBlackPatches();
    bool puckOnScreenTest();
    bool fetchNextTargets();
    bool submitPatchesAndFetchNext();
    void finishProfile();
    void dumpMeasurements();

    // systemReason: why the profile could not be written (an errno value), else 0.
    void setError(int number, int systemReason = 0);
    // Logs and signals an engine number that ended a target batch.
    void failTargets(int engineError);
    void failProfileStep(const QString& message);
    void setState(State value);
    void setMeasureStep(Step value);
    // True while a profile is handed over, built and saved; the text names the refused call.
    bool refuseWhileFinishing(const QString& call) const;

    int errorNumber = 0;
    // The system's reason behind a profile that could not be written, for its text.
    int writeReason = 0;
    int stateValue = Waiting;
    int step = StepDeviceOnScreen;
    int index = -1;
    QList<PatchInfo> patchList;
    ProfileReference<Profile> heldProfile;
    int display = -1;
    // Where the run's profile goes, for the texts of its errors.
    QString profilePath;
    bool finishing = false;
    // The pause before the next patch.
    std::unique_ptr<PatchPause> patchPause;
    // The last measure command sent before the patch at index was shown.
    quint64 requestsBeforePatch = 0;
};

} // namespace HuemaroApp
