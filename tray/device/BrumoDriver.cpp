/*
 * Adapts the command layer to the IBrumoDriver interface. Queries and mode changes go to the
 * layer, mostly guarded by isReady, and its measurement sets become PatchMeasurementData lists for
 * sgMeasurementSetReceived. A phase machine picks the LED pattern: begin and end calls move
 * currentPhase, setPhase applies the pattern, and two timers end the finished pattern and restore
 * the pattern after a flash. initialise records the device type that readiness changes and
 * incoming sets are checked against, so it should come first.
 */
#include "device/BrumoDriver.h"

#include "device/ICVMeasurementSetWrapper.h"

#include "LogLine.h"
#include "Common/Logger.h"

inline namespace HuemaroTray {

namespace {

const QString kSingleReflectance = QStringLiteral("SingleReflectance");
const QString kScanningReflectance = QStringLiteral("ScanningReflectance");
const QString kSingleEmission = QStringLiteral("SingleEmission");
const QString kSingleAmbientLight = QStringLiteral("SingleAmbientLight");

// Position codes that callers pass to isInPosition and isInAnyPosition; any other value never
// matches.
enum Position {
    PatchPosition = 1,
    EmissionPosition = 3,
    AmbientPosition = 4
};

// Only the spectrophotometer and the display colorimeter know positions.
bool hasPositions(MeasurementDevice type)
{
    return type == DialSpectrophotometer || type == DisplayColorimeter;
}

// Spectrophotometer sets are read as Lab and spectra, all other types as XYZ, in the set
// conversion below.
bool isSpectrophotometer(MeasurementDevice type)
{
    return type == DialSpectrophotometer || type == HandheldSpectrophotometer;
}

} // namespace

// Both timers call back into this object: phaseTimer ends the finished pattern and flashTimer
// restores the current phase's pattern after a flash.
BrumoDriver::BrumoDriver(BrumoSDKWrapperBase* commandLayer)
    : wrapper(commandLayer)
    , phaseTimer(deviceClock().createTimer([this] { onMeasurementPhaseTimeout(); }))
    , flashTimer(deviceClock().createTimer([this] { enterMeasurementPhase(); }))
{
    registerPatchMeasurementDataMetaTypes();
    // Parenting lets Qt delete the command layer together with the driver.
    wrapper->setParent(this);
    connectWrapperSignals();
}

BrumoDriver::~BrumoDriver() = default;

void BrumoDriver::connectWrapperSignals()
{
    connect(wrapper, &BrumoSDKWrapperBase::sgDeviceState, this, &BrumoDriver::onDeviceState);
    connect(wrapper, &BrumoSDKWrapperBase::sgMeasurementSetReceived, this, &BrumoDriver::onMeasurementSetReceived);
    connect(wrapper, &BrumoSDKWrapperBase::sgMeasurementError, this, &BrumoDriver::sgMeasurementError);
}

int BrumoDriver::initialise(MeasurementDevice type)
{
    deviceType = type;
    // initialised becomes true whatever registerObservers returns; its result is passed back
    // unchanged.
    const int result = wrapper->registerObservers();
    initialised = true;
    return result;
}

bool BrumoDriver::isInitialised()
{
    return initialised;
}

bool BrumoDriver::setResponseObserverOption(bool option)
{
    wrapper->setResponseObserverOption(option);
    return true;
}

bool BrumoDriver::responseObserverOption()
{
    return wrapper->responseObserverOption();
}

bool BrumoDriver::isReady(MeasurementDevice type)
{
    return wrapper->isAvailable(type) && wrapper->isEnabled(type) && wrapper->isConnected(type);
}

bool BrumoDriver::isAvailable(MeasurementDevice type)
{
    return wrapper->isAvailable(type);
}

bool BrumoDriver::isEnabled(MeasurementDevice type)
{
    return wrapper->isEnabled(type);
}

bool BrumoDriver::enableDevice(MeasurementDevice type)
{
    return wrapper->enable(type);
}

bool BrumoDriver::isSupported()
{
    return false;
}

bool BrumoDriver::needsCalibration(MeasurementDevice type)
{
    // A device that is not ready, or whose status is nonzero, never needs calibration; with status
    // 0 the dial spectrophotometer needs it only while it reports no mode, every other type
    // always.
    if (!isReady(type) || wrapper->calibrationStatus(type) != 0)
        return false;
    return type != DialSpectrophotometer || wrapper->mode(type).isEmpty();
}

int BrumoDriver::calibrationStatus(MeasurementDevice type)
{
    return isReady(type) ? wrapper->calibrationStatus(type) : 0;
}

bool BrumoDriver::isInPatchPosition(MeasurementDevice type)
{
    // Types without positions always count as in position, even when not ready.
    if (!hasPositions(type))
        return true;
    if (!isReady(type))
        return false;
    // The dial spectrophotometer counts as in patch position when single reflectance is among its
    // modes; the display colorimeter only when its current mode is single emission.
    if (type == DialSpectrophotometer)
        return wrapper->getModes(type).contains(kSingleReflectance);
    return wrapper->mode(type) == kSingleEmission;
}

bool BrumoDriver::isInMode(const QString& mode, MeasurementDevice type)
{
    if (!isReady(type))
        return false;
    // A device that offers any reflectance mode is never reported as in emission mode, whatever
    // its current mode says.
    if (mode == kSingleEmission) {
        const QStringList modes = wrapper->getModes(type);
        if (modes.contains(kSingleReflectance) || modes.contains(kScanningReflectance))
            return false;
    }
    return wrapper->mode(type) == mode;
}

bool BrumoDriver::isInPatchMode(MeasurementDevice type)
{
    return isInMode(kSingleReflectance, type);
}

bool BrumoDriver::isInStripMode(MeasurementDevice type)
{
    return isInMode(kScanningReflectance, type);
}

bool BrumoDriver::isInEmissionMode(MeasurementDevice type)
{
    return isInMode(kSingleEmission, type);
}

bool BrumoDriver::isInAmbientMode(MeasurementDevice type)
{
    return isInMode(kSingleAmbientLight, type);
}

bool BrumoDriver::isEmissionReady(MeasurementDevice type)
{
    // Emission-ready means ready and either offering fewer than two modes or already in single
    // emission.
    return isReady(type) && (wrapper->getModes(type).size() < 2 || wrapper->mode(type) == kSingleEmission);
}

bool BrumoDriver::isInAnyPosition(MeasurementDevice type, const QList<int>& positions)
{
    if (!hasPositions(type))
        return true;
    // True at the first listed position the device is in; an empty list or only unknown codes give
    // false.
    for (int position : positions) {
        if (position == PatchPosition && isInPatchPosition(type))
            return true;
        if (position == EmissionPosition && isInEmissionMode(type))
            return true;
        if (position == AmbientPosition && isInAmbientMode(type))
            return true;
    }
    return false;
}

bool BrumoDriver::isInPosition(MeasurementDevice type, int position)
{
    if (!hasPositions(type))
        return true;
    QList<int> positions{position};
    // For the display colorimeter a patch request also accepts emission: position 1 is checked as
    // the list {1, 3}.
    if (position == PatchPosition && type == DisplayColorimeter)
        positions.append(EmissionPosition);
    return isInAnyPosition(type, positions);
}

bool BrumoDriver::requestCalibrationMatrices()
{
    return false;
}

bool BrumoDriver::serialNumber(MeasurementDevice type, QString& serial)
{
    if (!isReady(type))
        return false;
    serial = wrapper->serialNumber(type);
    return true;
}

bool BrumoDriver::startDeviceCalibration(MeasurementDevice type)
{
    if (!isReady(type))
        return false;
    // Calibration is started for every status other than 1, and the call returns true either way
    // once the device is ready.
    if (wrapper->calibrationStatus(type) != 1)
        wrapper->calibrate(type);
    return true;
}

bool BrumoDriver::setModeWhenReady(const QString& mode, MeasurementDevice type)
{
    return isReady(type) && wrapper->setMode(mode, type);
}

bool BrumoDriver::setDeviceToMeasurePatch()
{
    return setModeWhenReady(kSingleReflectance, DialSpectrophotometer);
}

bool BrumoDriver::setDeviceToMeasureStrip()
{
    return setModeWhenReady(kScanningReflectance, DialSpectrophotometer);
}

bool BrumoDriver::setDeviceToMeasureEmissivePatch(MeasurementDevice type)
{
    return setModeWhenReady(kSingleEmission, type);
}

bool BrumoDriver::setDeviceToMeasureAmbient(MeasurementDevice type)
{
    return setModeWhenReady(kSingleAmbientLight, type);
}

bool BrumoDriver::setCalibrationMatrix(MeasurementDevice type)
{
    return wrapper->setScreenType(type);
}

bool BrumoDriver::startMeasurement(MeasurementDevice type)
{
    if (!isReady(type))
        return false;
    // In measurement and ambient phases the LED flashes and flashTimer restores the phase pattern
    // after 300 ms; in any phase the measurement is still requested.
    if (currentPhase == MeasurementPhase || currentPhase == AmbientPhase || currentPhase == AmbientIdlePhase) {
        // A short flash, then the phase's own pattern again.
        wrapper->flashLED();
        flashTimer->start(kFlashMilliseconds);
    }
    if (!wrapper->measure(type))
        return false;
    emit sgDeviceMeasuring();
    return true;
}

void BrumoDriver::setPhase(Phase phase)
{
    currentPhase = phase;
    enterMeasurementPhase();
}

void BrumoDriver::enterMeasurementPhase()
{
    if (wrongPosition) {
        wrapper->setLEDWrongPosition();
        return;
    }
    switch (currentPhase) {
    case MeasurementPhase:
    case AmbientPhase:
        wrapper->setLEDOff();
        break;
    case MeasurementFinishedPhase:
        wrapper->setLEDMeasurementDone();
        break;
    case NoPhase:
    case AmbientIdlePhase:
        wrapper->setLEDIdle();
        break;
    }
}

bool BrumoDriver::beginPhase(Phase phase)
{
    if (currentPhase != phase)
        setPhase(phase);
    return true;
}

bool BrumoDriver::endPhase(Phase phase)
{
    endWrongPosition();
    // Ending a phase that is not current leaves the phase as it is, though a wrong position is
    // still cleared.
    if (currentPhase == phase)
        setPhase(NoPhase);
    return true;
}

bool BrumoDriver::beginMeasurementPhase()
{
    // Cancels a pending finished-pattern timeout when a new measurement begins.
    phaseTimer->stop();
    return beginPhase(MeasurementPhase);
}

bool BrumoDriver::endMeasurementPhase()
{
    endWrongPosition();
    if (currentPhase == MeasurementPhase) {
        // Only an active measurement phase moves to finished; after 4000 ms
        // onMeasurementPhaseTimeout returns it to no phase unless another phase has begun
        // meanwhile.
        setPhase(MeasurementFinishedPhase);
        phaseTimer->start(kMeasurementDoneMilliseconds);
    }
    return true;
}

void BrumoDriver::onMeasurementPhaseTimeout()
{
    if (currentPhase == MeasurementFinishedPhase)
        setPhase(NoPhase);
}

bool BrumoDriver::beginAmbientPhase()
{
    return beginPhase(AmbientPhase);
}

bool BrumoDriver::endAmbientPhase()
{
    return endPhase(AmbientPhase);
}

bool BrumoDriver::beginAmbientIdlePhase()
{
    return beginPhase(AmbientIdlePhase);
}

bool BrumoDriver::endAmbientIdlePhase()
{
    return endPhase(AmbientIdlePhase);
}

bool BrumoDriver::showWrongPosition(bool wrong)
{
    if (wrongPosition != wrong) {
        wrongPosition = wrong;
        enterMeasurementPhase();
    }
    return true;
}

bool BrumoDriver::beginWrongPosition()
{
    return showWrongPosition(true);
}

bool BrumoDriver::endWrongPosition()
{
    return showWrongPosition(false);
}

bool BrumoDriver::terminatePhase()
{
    // Cleared directly rather than through showWrongPosition, so the pattern is applied once, by
    // setPhase.
    wrongPosition = false;
    setPhase(NoPhase);
    return true;
}

void BrumoDriver::onDeviceState()
{
    const bool wasReady = deviceReady;
    // The pattern is reapplied only on the change from not ready to ready, so a reconnected device
    // shows the current phase again; sgDeviceState is emitted on every notification.
    deviceReady = isReady(deviceType);
    if (!wasReady && deviceReady)
        enterMeasurementPhase();
    emit sgDeviceState();
}

void BrumoDriver::onMeasurementSetReceived(ICVMeasurementSetWrapper* set, MeasurementDevice type)
{
    // Owning the set from here deletes it on every return path, the early one included.
    const std::unique_ptr<ICVMeasurementSetWrapper> owned(set);
    // Sets reported as VuDisplayColorimeter are also taken when the driver was initialised for
    // VuDisplayColorimeterType2 or VuDisplayColorimeterType3; any other type mismatch drops the
    // set.
    const bool sharedColorimeter =
        type == VuDisplayColorimeter
        && (deviceType == VuDisplayColorimeterType2 || deviceType == VuDisplayColorimeterType3);
    if (!set || (type != deviceType && !sharedColorimeter))
        return;
    QList<PatchMeasurementData> measurements;
    for (int index = 0, count = set->count(); index < count; ++index) {
        // Each measurement on its own: one without Lab does not cost the others theirs.
        PatchMeasurementData record;
        if (isSpectrophotometer(type)) {
            const QList<double> lab = set->labValues(index);
            // Fewer than three Lab values leave the record's Lab unset, while spectrum and lux are
            // still taken.
            if (lab.size() >= 3) {
                record.L = lab[0];
                record.a = lab[1];
                record.b = lab[2];
            }
            record.spectrum = set->spectralValues(index);
            const double lux = set->luxWithSpectralFallback(index);
            // A lux of -1 or below counts as no reading and leaves the record's lux unset.
            if (lux > -1.0)
                record.lux = lux;
        } else {
            const QList<double> xyz = set->xyzValues(index);
            if (xyz.size() >= 3) {
                record.X = xyz[0];
                record.Y = xyz[1];
                record.Z = xyz[2];
            }
            const double lux = set->luxValue(index);
            if (lux > -1.0)
                record.lux = lux;
            // A record with neither XYZ nor lux is logged but still appended, so the list keeps
            // the set's indexes.
            if (!record.hasXYZ() && !record.hasLux())
                Logger::getLogger(QString::fromLatin1(kDisplayLoggerFileName))
                    ->error(HUEMARO_SOURCE_POSITION,
                            QStringLiteral("Measurement %1 of device type %2 has neither XYZ nor lux")
                                .arg(index)
                                .arg(type));
        }
        measurements.append(record);
    }
    emit sgMeasurementSetReceived(measurements, type);
}

} // namespace HuemaroTray
