/*
 * Maps fixed integer codes to texts through small static tables searched one entry at a time. It
 * registers the three code type names with Qt's meta-type system when the application starts. It
 * also builds translated reminder-period labels, keeping the build product's set in a cache behind
 * a mutex.
 */
#include "Common/CalibrationVocabularies.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>

inline namespace HuemaroTray {

namespace {

struct CodeText {
    int code;
    const char* text;
};

const CodeText kTalx2Status[] = {
    {1, "Error calling PreCalibration setting to laptop."},
    {2, "Error calling PostCalibration setting to laptop."},
    {3, "Error storing BackLight."},
    {4, "Error restoring Backlight"},
    {5, "Error setting laptop to calibration level."},
    {6, "Error Turning on laptop notifications."},
    {7, "Error Turning off laptop notifications."},
    {8, "Error getting LID status."},
    {9, "Error getting Activity updates."},
    {10, "Error setting Calibration init."},
    {11, "Error exiting Calibration"},
    {12, "Error start Calibration"},
    {13, "Error measurement start"},
    {14, "Error measurement end"},
    {15, "Error trying to connect to measurement device. Please call technical Support."},
    {16, "Error with measurement data. Please check your display patches measurements."},
    {17, "AC power was interrupted during calibration. Please ensure your laptop remains plugged in during "
         "calibration."},
    {18, "The laptop entered Suspend mode during calibration. Please ensure your battery is charged and the laptop "
         "is plugged in."},
    {19, "Lid opened during measurement. Please ensure the laptop remains closed during calibration."},
};

const CodeText kWhitePoints[] = {
    {1, "Native"}, {2, "D50 (Graphic Arts)"}, {3, "D55"}, {4, "D65 (Photo)"}, {5, "D75"},
};

const CodeText kGammas[] = {
    {1, "1.8"},
    {2, "2.0"},
    {3, "2.2 (Default)"},
    {4, "sRGB"},
};

// Searches the table in order, so the first matching code wins. An unknown code, such as 0 or 20
// for the status table, gives nullopt.
template <std::size_t N>
std::optional<QString> lookUp(const CodeText (&table)[N], int code)
{
    for (const CodeText& entry : table) {
        if (entry.code == code)
            return QString::fromLatin1(entry.text);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> talx2CalibrationStatusText(int code)
{
    return lookUp(kTalx2Status, code);
}

std::optional<QString> whitePointValueText(int code)
{
    return lookUp(kWhitePoints, code);
}

std::optional<QString> gammaValueText(int code)
{
    return lookUp(kGammas, code);
}

void registerCalibrationVocabularies()
{
    qRegisterMetaType<Talx2CalibrationStatus>("Talx2CalibrationStatus");
    qRegisterMetaType<WhitePointValues>("WhitePointValues");
    qRegisterMetaType<GammaValues>("GammaValues");
}
// Runs the registration when QCoreApplication is constructed, so the names exist before any queued
// connection uses them.
Q_COREAPP_STARTUP_FUNCTION(registerCalibrationVocabularies)

QMap<int, QString> reminderPeriodLabelsFor(int productId)
{
    QMap<int, QString> labels;
    labels.insert(0, QCoreApplication::translate("ReminderPeriod", "week"));
    labels.insert(1, QCoreApplication::translate("ReminderPeriod", "2 weeks"));
    // Keys stay at weeks minus one even when "3 weeks" is left out, so product 11 gets keys 0, 1
    // and 3 with no 2.
    if (productId != kProductId)
        labels.insert(2, QCoreApplication::translate("ReminderPeriod", "3 weeks"));
    labels.insert(3, QCoreApplication::translate("ReminderPeriod", "4 weeks"));
    return labels;
}

QMap<int, QString> reminderPeriodLabels()
{
    // The mutex guards the shared cache across threads, and an empty map means it is not yet
    // built. Each caller gets its own copy of the labels.
    static QMutex lock;
    static QMap<int, QString> labels;
    QMutexLocker locker(&lock);
    if (labels.isEmpty())
        labels = reminderPeriodLabelsFor(kProductId);
    return labels;
}

} // namespace HuemaroTray
