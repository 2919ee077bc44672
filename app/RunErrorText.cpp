#include "RunErrorText.h"

#include "DeviceModelSharedState.h"
#include "Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cvdevice/CVResponseCodes.h>

#include "vireon/vireon.h"

inline namespace HuemaroApp {

namespace RunErrorText {

namespace {

struct Sentence {
    int code;
    const char* text;
};

const char kContext[] = "RunErrorText";

// The colorimeter's response codes (its SDK statuses mapped by the plug-in) and
// the client layer's own codes.
constexpr Sentence kInstrumentSentences[] = {
    {kCVResponseDeviceGone, QT_TRANSLATE_NOOP("RunErrorText", "the instrument is gone")},
    {kCVResponseRefused, QT_TRANSLATE_NOOP("RunErrorText", "the instrument refused a setting")},
    {kCVResponseInvalidArgument,
     QT_TRANSLATE_NOOP("RunErrorText", "the instrument has no calibration for this display")},
    {kCVResponseCommandNotHandled, QT_TRANSLATE_NOOP("RunErrorText", "the instrument cannot measure this way")},
    {kCVResponseNotReady, QT_TRANSLATE_NOOP("RunErrorText", "the instrument is not ready; plug it in again")},
    {kCVResponseNoReading,
     QT_TRANSLATE_NOOP("RunErrorText", "the instrument sees no screen: it could not take a reading")},
    {DeviceModelSharedState::kErrorNoXYZ,
     QT_TRANSLATE_NOOP("RunErrorText", "the instrument's diffuser is open: close it and put the instrument on the "
                                       "screen")},
    {DeviceModelSharedState::kErrorNoInstrument, QT_TRANSLATE_NOOP("RunErrorText", "no instrument is attached")},
    {DeviceModelSharedState::kErrorClientLayer,
     QT_TRANSLATE_NOOP("RunErrorText", "the program lost its connection to the instrument")},
};

constexpr Sentence kRunSentences[] = {
    {ErrorDeviceNotOnScreen,
     QT_TRANSLATE_NOOP("RunErrorText", "the instrument does not see the screen: white and black read alike")},
    {ErrorNoProfileObject, QT_TRANSLATE_NOOP("RunErrorText", "the new profile could not be made")},
    {Profile::ErrorRecordNotWritten,
     QT_TRANSLATE_NOOP("RunErrorText", "the new profile is saved, but its record could not be written: the "
                                       "program's settings cannot be written")},
};

QString numbered(const QString& text, int code)
{
    return QCoreApplication::translate(kContext, "%1 (error %2)").arg(text, QString::number(code));
}

template <size_t N>
QString sentence(const Sentence (&table)[N], int code, const char* otherwise)
{
    const char* text = otherwise;
    for (const Sentence& entry : table) {
        if (entry.code == code)
            text = entry.text;
    }
    return numbered(QCoreApplication::translate(kContext, text), code);
}

} // namespace

QString instrumentError(int code)
{
    return sentence(kInstrumentSentences, code, QT_TRANSLATE_NOOP("RunErrorText", "the instrument failed"));
}

QString runError(int code, const QString& profilePath, int writeReason)
{
    // The user mends the folder where the profile was to go, rather than measuring again.
    const QString folder = QDir::toNativeSeparators(QFileInfo(profilePath).absolutePath());
    if (code == CV_ERR_DISK_FULL)
        return numbered(
            QCoreApplication::translate(kContext, "the disk is full: there is no room for the new profile in %1")
                .arg(folder),
            code);
    if (code == CV_ERR_FILE_WRITE)
        return numbered(QCoreApplication::translate(kContext, "the new profile could not be written in %1: %2")
                            .arg(folder, qt_error_string(writeReason)),
                        code);
    return sentence(kRunSentences, code,
                    QT_TRANSLATE_NOOP("RunErrorText", "the engine could not make a profile from the readings"));
}

} // namespace RunErrorText

} // namespace HuemaroApp
