/*
 * Drives one profiling run as a chain of patches. onStartMeasuring shows white, then black. Each
 * accepted measurement starts the patch pause, and the pause's end calls nextPatch, which moves
 * the index or, at the end of the list, changes the step. After the white-and-black test, the
 * engine gives a first batch of targets; their measurements go to the profile before a second
 * batch is appended behind them. After that, the profile gets all patches and is built and saved.
 * The finishing flag turns away calls that arrive while finishProfile lets the event loop run.
 */
#include "MeasurementModel.h"

#include "DisplayProfileUtil.h"
#include "Logger.h"
#include "MeasureRequests.h"
#include "ParameterSettings.h"
#include "PowerAwareApplication.h"
#include "RunErrorText.h"
#include "Utilities.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QQuickItem>
#include <QScopeGuard>

#include <cmath>

#include "vireon/vireon.h"

inline namespace HuemaroApp {

namespace {

// Settings of the engine's two target rounds.
constexpr int kNeutralRamps = 3;
constexpr int kNeutralSteps = 25;
constexpr int kGridPoints = 3;
constexpr int kInitialPatchSet = 11;

QString number(double value)
{
    return QString::number(value);
}

// A target coordinate cut toward zero to a colour channel.
int channel(double coordinate)
{
    // trunc, then qBound: 254.9 gives 254, -0.5 gives 0 and 300.2 gives 255.
    return qBound(0, static_cast<int>(std::trunc(coordinate)), 255);
}

} // namespace

MeasurementModel::MeasurementModel(QObject* parent)
    : QObject(parent)
{
    registerPatchInfoMetaTypes();
    // The pause's ended callback is what moves a run forward, so a model always has one.
    setPatchPause(std::make_unique<TimerPatchPause>(this));
}

MeasurementModel::~MeasurementModel()
{
    // A program that quits during a run gives the screen saver and sleep back.
    if (stateValue == Measuring)
        enableScreenPowerSavers();
}

void MeasurementModel::setPatchPause(std::unique_ptr<PatchPause> pause)
{
    // The old pause is stopped first, so its ended callback cannot call nextPatch after it is
    // replaced.
    if (patchPause)
        patchPause->stop();
    patchPause = std::move(pause);
    // pause must not be null: it is used at once and by every later step of a run.
    patchPause->ended = [this] { nextPatch(); };
}

QColor MeasurementModel::colorPatch() const
{
    // index is -1 before a run, after reset and once finishProfile has begun, so colorPatch is
    // then transparent.
    if (index < 0 || index >= patchList.size())
        return QColor(Qt::transparent);
    return patchList.at(index).color;
}

QString MeasurementModel::state() const
{
    switch (stateValue) {
    case Measuring:
        return QStringLiteral("measuring");
    case Finished:
        return QStringLiteral("finished");
    default:
        return QStringLiteral("waiting");
    }
}

QString MeasurementModel::measureStep() const
{
    if (step == StepFirstBatch || step == StepSecondBatch)
        return QStringLiteral("stepProfilePatches");
    return QStringLiteral("stepDeviceOnScreen");
}

void MeasurementModel::reset()
{
    // While a profile is being finished, a reset is only logged and the state stays as
    // finishProfile leaves it.
    if (refuseWhileFinishing(QStringLiteral("reset")))
        return;
    // A patch still pending belongs to the run that is being left.
    patchPause->stop();
    // The patch list and held profile stay. setState(Waiting) gives back the screen saver and
    // power saving when a run was measuring.
    errorNumber = 0;
    display = -1;
    index = -1;
    setMeasureStep(StepDeviceOnScreen);
    setState(Waiting);
}

int MeasurementModel::patchesCount() const
{
    return kPatchesCount;
}

void MeasurementModel::onStartMeasuring(Profile* profile, int displayCurrentIndex)
{
    if (refuseWhileFinishing(QStringLiteral("onStartMeasuring")))
        return;
    // Without a profile the run never starts, and the state stays as it was.
    if (!profile) {
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("No profile to measure for"));
        setError(RunErrorText::ErrorNoProfileObject);
        return;
    }
    display = displayCurrentIndex;
    // Held for the whole run, and released after it is saved or when a profile step fails.
    heldProfile.retain(profile);
    profilePath = profile->path();
    // The profile by its file, not by its address.
    qDebug().noquote() << QStringLiteral("New profile set: ") + profile->path();

    DisplayProfileUtil::setLinearLuts(display);
    // A pause left over from an earlier run would otherwise call nextPatch on the new list.
    patchPause->stop();
    addWhiteAndBlackPatches();

    setMeasureStep(StepDeviceOnScreen);
    // Crossing into Measuring suspends the screen saver and power saving, once per run.
    setState(Measuring);
    // Patch 0 is white and patch 1 is black.
    index = 0;
    showPatch();
}

void MeasurementModel::measurementRecieved(PatchMeasurementData pm)
{
    if (refuseWhileFinishing(QStringLiteral("A measurement")))
        return;
    // Only the patch on the screen takes a measurement, and only once.
    if (stateValue != Measuring || index < 0 || index >= patchList.size() || patchPause->isActive()) {
        appLog()->info(QStringLiteral("Measurement ignored: no patch waits for one (state %1, patch %2 of %3)")
                           .arg(state())
                           .arg(index)
                           .arg(patchList.size()));
        return;
    }
    // A reading that answers a command sent before this patch was shown
    // belongs to an earlier patch (or run).
    if (MeasureRequests::instance().lastAnswered() <= requestsBeforePatch) {
        appLog()->info(
            QStringLiteral("Measurement ignored: it answers no measure command sent for patch %1").arg(index));
        return;
    }
    qDebug().noquote()
        << QStringLiteral("Got Measureent data XYZ: %1 %2 %3").arg(number(pm.X), number(pm.Y), number(pm.Z));
    patchList[index].measurement = pm;

    const bool firstOfRun = step == StepDeviceOnScreen && index == 0;
    // The pause after the white patch is 1000 ms; every other pause is 200 ms.
    patchPause->start(firstOfRun ? kFirstPatchDelayMs : kPatchDelayMs);
}

void MeasurementModel::hideCursor(QQuickItem* object)
{
    if (object)
        object->setCursor(QCursor(Qt::BlankCursor));
}

void MeasurementModel::showCursor(QQuickItem* object)
{
    if (object)
        object->setCursor(QCursor(Qt::ArrowCursor));
}

void MeasurementModel::enableScreenPowerSavers()
{
    // Power saving is still disabled even when the screen saver call fails; failures are only
    // logged.
    if (!Utilities::instance()->restoreScreenSaver())
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Could not restore the screen saver"));
    // Only a PowerAwareApplication handles machine sleep; any other application skips this part.
    if (auto* application = qobject_cast<PowerAwareApplication*>(QCoreApplication::instance()))
        application->enablePowerSaving();
}

void MeasurementModel::disableScreenPowerSavers()
{
    if (!Utilities::instance()->suspendScreenSaver())
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Could not suspend the screen saver"));
    if (auto* application = qobject_cast<PowerAwareApplication*>(QCoreApplication::instance()))
        application->disablePowerSaving();
}

QString MeasurementModel::errorText(int code) const
{
    return RunErrorText::runError(code, profilePath, writeReason);
}

void MeasurementModel::nextPatch()
{
    // A pause that ends while finishProfile runs the event loop must not move the run on.
    if (finishing)
        return;
    ++index;
    if (index >= 0 && index < patchList.size()) {
        showPatch();
        return;
    }

    // Reached only when index has run past the end of the list; what comes next depends on the
    // step.
    switch (step) {
    case StepDeviceOnScreen:
        // Fails when white or black has no measurement, or when their Y values differ by 10 or
        // less.
        if (!puckOnScreenTest()) {
            setError(RunErrorText::ErrorDeviceNotOnScreen);
            reset();
            return;
        }
        // White and black only proved the instrument's place; they are not kept.
        patchList.clear();
        if (!fetchNextTargets()) {
            reset();
            return;
        }
        // The first batch starts at 0 because the list was cleared before it was filled.
        index = 0;
        setMeasureStep(StepFirstBatch);
        showPatch();
        return;
    case StepFirstBatch:
        // On failure the error is already set, and when the fetch failed the run is also already
        // reset.
        if (submitPatchesAndFetchNext()) {
            setMeasureStep(StepSecondBatch);
            // The second batch stands behind the first, where index already points.
            showPatch();
        }
        return;
    default:
        // The end of the second batch ends the run.
        finishProfile();
        return;
    }
}

void MeasurementModel::showPatch()
{
    // Read before the signal, so a measure command the QML sends in answer gets a higher number.
    requestsBeforePatch = MeasureRequests::instance().lastSent();
    emit sgShowPatch(colorPatch());
}

void MeasurementModel::addWhiteAndBlackPatches()
{
    patchList.clear();
    patchList << PatchInfo(QColor(Qt::white)) << PatchInfo(QColor(Qt::black));
}

bool MeasurementModel::puckOnScreenTest()
{
    // Patches 0 and 1 are white and black here, since this runs only at the end of
    // StepDeviceOnScreen.
    if (patchList.size() < 2 || !patchList.at(0).measurement.isMeasured()
        || !patchList.at(1).measurement.isMeasured()) {
        appLog()->error(HUEMARO_SOURCE_POSITION,
                        QStringLiteral("Did not find XYZ measurements for white and black patches"));
        return false;
    }
    const double whiteY = patchList.at(0).measurement.Y;
    const double blackY = patchList.at(1).measurement.Y;
    // Example: white Y 12.0 and black Y 3.0 give a delta of 9.0, which fails; white Y 120.0 and
    // black Y 0.5 give 119.5, which passes.
    const double delta = std::fabs(blackY - whiteY);
    appLog()->info(QStringLiteral("Puck on screen test: Black Y = %1, White Y = %2, Delta = %3")
                       .arg(number(blackY), number(whiteY), number(delta)));
    return delta > kMinimumWhiteBlackDelta;
}

bool MeasurementModel::fetchNextTargets()
{
    // With no profile held, or no profile object from it, targets fail with the no-profile error.
    CVDisplayProfileObjectRef object = heldProfile ? heldProfile->prepareProfileObject() : nullptr;
    if (!object) {
        setError(RunErrorText::ErrorNoProfileObject);
        return false;
    }
    CVProfileDisplayParamsRef parameters = heldProfile->setupParameters();
    if (!parameters) {
        setError(Profile::ErrorNoObject);
        return false;
    }

    // The settings of the two target rounds.
    int engineError = applyParameterSettings(
        parameters,
        {[](CVProfileDisplayParamsRef p, int* error) { CVProfileDisplayParamsSetCreateSecondaryRamps(p, 1, error); },
         [](CVProfileDisplayParamsRef p, int* error) {
             CVProfileDisplayParamsSetNumIterativeNeutralRamps(p, kNeutralRamps, error);
         },
         [](CVProfileDisplayParamsRef p, int* error) {
             CVProfileDisplayParamsSetNumIterativeNeutralSteps(p, kNeutralSteps, error);
         },
         [](CVProfileDisplayParamsRef p, int* error) {
             CVProfileDisplayParamsSetNumIterativeGridPoints(p, kGridPoints, error);
         },
         [](CVProfileDisplayParamsRef p, int* error) {
             CVProfileDisplayParamsSetNumInitialPatchSet(p, kInitialPatchSet, error);
         },
         [object](CVProfileDisplayParamsRef p, int* error) {
             *error = CVDisplayProfileObjectModifyParameters(object, p);
         }});
    if (engineError != 0) {
        failTargets(engineError);
        return false;
    }

    int count = 0;
    CVColorRef* targets = CVDisplayProfileObjectGetNextTarget(object, &count, &engineError);
    // A failed call may still return a chart; it is released only when count is not negative.
    if (engineError != 0 || count < 0) {
        if (targets && count >= 0)
            CVReleaseChart(targets, count);
        failTargets(engineError);
        return false;
    }
    // No chart and no error is logged, but it sets no error number.
    if (!targets) {
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("The engine gave no targets"));
        return false;
    }

    // The new batch is appended, so its size is read from the list before and after.
    const int sizeBefore = patchList.size();
    for (int i = 0; i < count; ++i) {
        int callError = 0;
        const int coordinates = CVColorGetNumberOfCoordinates(targets[i], &callError);
        // A target that does not have exactly three coordinates, or cannot be read, is skipped
        // with its error set; the rest of the batch still goes in.
        if (callError != 0 || coordinates != 3) {
            setError(callError);
            continue;
        }
        double rgb[3] = {0.0, 0.0, 0.0};
        CVColorGetCoordinates(targets[i], rgb, 3, &callError);
        if (callError != 0) {
            setError(callError);
            continue;
        }
        // Example: coordinates (254.9, 0.2, 128.0) give the opaque colour (254, 0, 128).
        patchList << PatchInfo(QColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), 255));
    }
    // Released with the count the engine gave, after every target has been read.
    CVReleaseChart(targets, count);
    // A batch without a single patch would leave a transparent patch that no
    // measurement can ever move on from.
    if (patchList.size() == sizeBefore) {
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("The engine gave no usable targets"));
        return false;
    }
    return true;
}

bool MeasurementModel::submitPatchesAndFetchNext()
{
    if (!heldProfile) {
        setError(RunErrorText::ErrorNoProfileObject);
        return false;
    }
    // The profile gets the first batch's measurements before the engine is asked for the second
    // batch.
    if (!heldProfile->setPatches(patchList)) {
        failProfileStep(QStringLiteral("Error setting measurement: [%1]"));
        return false;
    }
    if (!fetchNextTargets()) {
        // Any fetch failure is reported here as the instrument not being on the screen, replacing
        // the error that fetchNextTargets set.
        setError(RunErrorText::ErrorDeviceNotOnScreen);
        reset();
        return false;
    }
    return true;
}

void MeasurementModel::finishProfile()
{
    qDebug().noquote() << QStringLiteral("Profile*: ") + (heldProfile ? heldProfile->path() : QStringLiteral("none"));
    if (!heldProfile)
        return;

    // The engine's work lets the event loop run; nothing may start over meanwhile.
    finishing = true;
    // The guard clears the flag on every return below, successful or not.
    const auto done = qScopeGuard([this] { finishing = false; });

    dumpMeasurements();
    // index -1 makes colorPatch transparent for the rest of the finish.
    index = -1;

    // Lets the views repaint; false when the profile went away meanwhile.
    const auto letEventsRun = [this] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (heldProfile)
            return true;
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("The profile went away while it was being made"));
        setError(RunErrorText::ErrorNoProfileObject);
        return false;
    };

    if (!heldProfile->setPatches(patchList)) {
        failProfileStep(QStringLiteral("Error setting measurement: [%1]"));
        return;
    }
    if (!letEventsRun())
        return;
    if (!heldProfile->build()) {
        failProfileStep(QStringLiteral("Error building proflie: [%1]"));
        return;
    }
    if (!letEventsRun())
        return;
    if (!heldProfile->save()) {
        failProfileStep(QStringLiteral("Error saving profile [%1]"));
        return;
    }
    if (!letEventsRun())
        return;

    // beep needs a QApplication; a core application skips it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
    // Leaving Measuring gives the power savers back before sgMeasurementsFinished is emitted.
    setState(Finished);
    emit sgMeasurementsFinished();
    // Released only after success; on failure, failProfileStep has already released it.
    heldProfile.reset();
}

void MeasurementModel::dumpMeasurements()
{
    // Logs one block: the RGB of every patch, then the XYZ of every patch, with rows numbered by
    // patch index.
    QString text = QStringLiteral("********* [ Display Index: %1 ] ***************** \n").arg(display);
    text += QStringLiteral("----------RGB Values------------------- \n");
    for (int i = 0; i < patchList.size(); ++i) {
        const QColor& color = patchList.at(i).color;
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(QString::number(i), QString::number(color.red()), QString::number(color.green()),
                         QString::number(color.blue()));
    }
    text += QStringLiteral("----------XYZ values------------------- \n");
    for (int i = 0; i < patchList.size(); ++i) {
        const PatchMeasurementData& measured = patchList.at(i).measurement;
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(QString::number(i), number(measured.X), number(measured.Y), number(measured.Z));
    }
    appLog()->info(text);
}

void MeasurementModel::setError(int value, int systemReason)
{
    errorNumber = value;
    writeReason = systemReason;
    // errorChanged is emitted on every call, even when the number is unchanged.
    emit errorChanged(value);
}

void MeasurementModel::failTargets(int engineError)
{
    appLog()->error(HUEMARO_SOURCE_POSITION,
                    QStringLiteral("The engine could not give the next targets: [%1]").arg(engineError));
    setError(engineError);
}

void MeasurementModel::failProfileStep(const QString& message)
{
    // Needs heldProfile set, and every caller checks this first; the error and write reason are
    // read before the profile is released.
    const int profileError = heldProfile->error();
    appLog()->error(HUEMARO_SOURCE_POSITION, message.arg(profileError));
    setError(profileError, heldProfile->writeReason());
    heldProfile.reset();
}

void MeasurementModel::setState(State value)
{
    // Power savers change only when the state crosses into or out of Measuring, so setting
    // Measuring twice suspends them once.
    const bool wasMeasuring = stateValue == Measuring;
    stateValue = value;
    if (value == Measuring && !wasMeasuring)
        disableScreenPowerSavers();
    else if (value != Measuring && wasMeasuring)
        enableScreenPowerSavers();
    // sgStateChange is emitted on every call, also when the state is unchanged.
    emit sgStateChange();
}

void MeasurementModel::setMeasureStep(Step value)
{
    step = value;
    emit sgMeasureStepChange();
}

bool MeasurementModel::refuseWhileFinishing(const QString& call) const
{
    if (!finishing)
        return false;
    appLog()->info(QStringLiteral("%1 ignored: the profile is being finished").arg(call));
    return true;
}

} // namespace HuemaroApp
