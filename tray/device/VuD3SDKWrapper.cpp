/*
 * Extends the framework command layer with the display colorimeter's own commands: reading and
 * setting its calibration matrix, asking for its matrix list, and setting its LED patterns.
 * Commands are built, given arguments and handed to sendCommand. Their answers come back through
 * answerReceived, which handles GetCalibrations and SetAttribute here and passes every other
 * command to the base. measure() compares the active matrix with the one the display context wants
 * and sends a SetAttribute ahead of the measurement when they differ.
 */
#include "device/VuD3SDKWrapper.h"

#include "device/IVuD3DisplayContext.h"

#include "LogLine.h"

#include <cvdevice/CVCoder.h>
#include <cvdevice/CVCommand.h>
#include <cvdevice/CVDeviceRecord.h>
#include <cvdevice/CVValues.h>
#include <cvdevice/CVResponseCodes.h>

inline namespace HuemaroTray {

namespace {

CVStringRef constText(const char* text)
{
    return CVConstStringCreateWithCString(text);
}

// Anything but a framework string, null included, gives a null QString, which callers tell apart
// from an empty one.
QString text(CVTypeRef value)
{
    const char* bytes = value && CVGetTypeID(value) == CVStringGetTypeID()
                            ? CVStringGetCString(static_cast<CVStringRef>(value))
                            : nullptr;
    return bytes ? QString::fromUtf8(bytes) : QString();
}

// The device attribute that holds the active calibration matrix's key, both read and written under
// this name.
const char kMatrixAttribute[] = "Calibration_InternalKey";

} // namespace

VuD3SDKWrapper::VuD3SDKWrapper(IBrumoSettings* settings, IVuD3DisplayContext* context, CVDeviceCenterRef centre)
    : BrumoSDKWrapper(settings, centre)
    , displayContext(context)
{
}

bool VuD3SDKWrapper::requestCalibrationMatrices()
{
    return sendCommand(DisplayColorimeter, createCommand("GetCalibrations"));
}

bool VuD3SDKWrapper::getActiveCalibrationMatrix(QString& key)
{
    const CVDeviceRef device = getDeviceByType(DisplayColorimeter);
    if (!device)
        return false;
    const CVTypeRef attribute = CVDeviceGetAttribute(device, constText(kMatrixAttribute));
    if (!attribute)
        return false;
    const QString value = text(attribute);
    // An attribute that is not a string leaves key as it was and still reports success.
    if (!value.isNull())
        key = value;
    return true;
}

bool VuD3SDKWrapper::setVuD3Matrix(const QString& key)
{
    const CVDeviceCommandRef command = createCommand("SetAttribute");
    CVDeviceCommandSetArgument(command, constText("key"), constText(kMatrixAttribute));
    // A copy: the command goes out later.
    const CVStringRef value = CVStringCreateWithCString(key.toUtf8().constData());
    CVDeviceCommandSetArgument(command, constText("value"), value);
    CVRelease(value);
    // The result is sendCommand's, and the answer is handled later in answerReceived.
    return sendCommand(DisplayColorimeter, command);
}

// offTime comes before onTime in the parameters, so setLEDIdle's call means PULSE, off 7.5, on
// 1.4, repetition 128.
void VuD3SDKWrapper::setLed(const char* config, const char* offTime, const char* onTime, const char* repetition)
{
    const CVDeviceCommandRef command = createCommand("SetLed");
    CVDeviceCommandSetArgument(command, constText("LEDConfig"), constText(config));
    CVDeviceCommandSetArgument(command, constText("LEDOnTime"), constText(onTime));
    CVDeviceCommandSetArgument(command, constText("LEDRepetition"), constText(repetition));
    CVDeviceCommandSetArgument(command, constText("LEDOffTime"), constText(offTime));
    // sendCommand's result is dropped, so LED changes report nothing to the caller.
    sendCommand(DisplayColorimeter, command);
}

void VuD3SDKWrapper::setLEDMeasurement()
{
    setLed("FLASH", "0", "0.08", "1");
}

void VuD3SDKWrapper::flashLED()
{
    setLEDMeasurement();
}

void VuD3SDKWrapper::setLEDMeasurementDone()
{
    setLed("FLASH", "1", "1", "2");
}

void VuD3SDKWrapper::setLEDIdle()
{
    setLed("PULSE", "7.5", "1.4", "128");
}

void VuD3SDKWrapper::setLEDWrongPosition()
{
    setLed("FLASH", "0.1", "0.1", "128");
}

void VuD3SDKWrapper::setLEDOff()
{
    setLed("OFF", "0", "0", "0");
}

bool VuD3SDKWrapper::measure(int type)
{
    logInfo(QStringLiteral("VuD3SDKWrapper::measure"));
    // With no device of this type, nothing is sent and no error signal goes out.
    if (!getDeviceByType(type)) {
        logError(HUEMARO_SOURCE_POSITION, QStringLiteral("measure(): Failed to get device - %1").arg(type));
        return false;
    }
    // Without a display context the matrix is not checked at all.
    if (!displayContext)
        return BrumoSDKWrapper::measure(type);
    QString activeKey;
    if (!getActiveCalibrationMatrix(activeKey)) {
        logError(HUEMARO_SOURCE_POSITION, QStringLiteral("    Failed to getActiveCalibrationMatrix()"));
        emit sgMeasurementError(-1000);
        return false;
    }
    const int index = displayContext->activeDisplayIndex();
    const int count = displayContext->displayCount();
    // Also covers the -1 given when no display is active.
    if (index < 0 || index >= count) {
        logError(HUEMARO_SOURCE_POSITION,
                 QStringLiteral("Failed to get active monitor before sending measure command (MonitorIndex: %1 of %2)")
                     .arg(index)
                     .arg(count));
        emit sgMeasurementError(-1000);
        return false;
    }
    const QString wantedKey = displayContext->calibrationMatrixKey(index);
    // Keys match regardless of case. On a mismatch SetAttribute is sent before the measure
    // command, and its result is not checked here: a failure answer is handled in answerReceived.
    if (wantedKey.compare(activeKey, Qt::CaseInsensitive) != 0) {
        logInfo(QStringLiteral("activeMatrix != calibrationMatrix. Setting calibrationMatrix"));
        setVuD3Matrix(wantedKey);
    }
    return BrumoSDKWrapper::measure(type);
}

CalibrationMatrixList VuD3SDKWrapper::calibrationMatricesFromData(CVDataRef data)
{
    CalibrationMatrixList matrices;
    const CVTypeRef decoded = data ? CVCoderCopyDecodedObjectFromData(data) : nullptr;
    if (!decoded)
        return matrices;
    // Anything but an array decodes to an empty list, and entries that are not dictionaries are
    // skipped.
    if (CVGetTypeID(decoded) == CVArrayGetTypeID()) {
        const auto array = static_cast<CVArrayRef>(decoded);
        for (size_t i = 0, count = CVArrayGetCount(array); i < count; ++i) {
            const CVTypeRef entry = CVArrayGetValueAtIndex(array, i);
            if (!entry || CVGetTypeID(entry) != CVDictionaryGetTypeID())
                continue;
            const auto dictionary = static_cast<CVDictionaryRef>(entry);
            const auto field = [dictionary](const char* key) {
                return text(CVDictionaryGetObjectForKey(dictionary, constText(key)));
            };
            CalibrationMatrixType matrix;
            matrix.typeName = field("Type");
            bool number = false;
            // Type must be a base-10 integer of at least 1: "2" is kept, while "0", "-1", an empty
            // or missing field and non-digits are skipped.
            if (matrix.typeName.toInt(&number, 10) < 1 || !number)
                continue;
            matrix.typeString = field("TypeString");
            matrix.displayName = field("DisplayName");
            matrix.calibrationSource = field("CalibrationSource");
            matrix.setInternalKey(field("InternalKey"));
            matrices.append(matrix);
        }
    }
    // The decoded object came from a Copy call and is released on both the array and non-array
    // paths.
    CVRelease(decoded);
    return matrices;
}

bool VuD3SDKWrapper::onControlResponseCallbackImpl(CVDeviceCommandResponseRef response, const QString& deviceName)
{
    logInfo(QStringLiteral("VuD3SDKWrapper::onControlResponseCallbackImpl()"));
    // Adds only logging to the base's check and passes its verdict on unchanged.
    if (!BrumoSDKWrapper::onControlResponseCallbackImpl(response, deviceName)) {
        logInfo(QStringLiteral("    BrumoSDKWrapperBase rejected response"));
        return false;
    }
    return true;
}

bool VuD3SDKWrapper::answerReceived(int type, const QString& command, CVDeviceCommandResponseRef response)
{
    const int code = CVDeviceCommandResponseGetCode(response);
    logInfo(QStringLiteral("    Response received: cmd %1 code %2").arg(command).arg(code));
    if (command == QLatin1String("GetCalibrations")) {
        logInfo(QStringLiteral("    Response COMMAND_GET_CAL_MATRICES"));
        // On failure no signal goes out, so listeners waiting for matrices hear nothing.
        if (code != kCVResponseSuccess) {
            logError(HUEMARO_SOURCE_POSITION,
                     QStringLiteral("Failure to get calibration matrices error code : [%1]").arg(code));
            return false;
        }
        emit sgFoundCalibrationMatrices(calibrationMatricesFromData(CVDeviceCommandResponseGetData(response)));
        return true;
    }
    if (command == QLatin1String("SetAttribute")) {
        logInfo(QStringLiteral("    Response COMMAND_SET_ATTRIBUTE, assuming matrix attribute set"));
        if (code == kCVResponseSuccess)
            return true;
        logError(HUEMARO_SOURCE_POSITION,
                 QStringLiteral("Failure to set matrix into device. Error code : [%1]").arg(code));
        // Before the queue moves on: the measurement behind the matrix would
        // otherwise go out with the wrong matrix.
        releaseQueuedCommands(type);
        emit sgMeasurementError(code);
        return false;
    }
    // Every other command goes to the base.
    return BrumoSDKWrapper::answerReceived(type, command, response);
}

} // namespace HuemaroTray
