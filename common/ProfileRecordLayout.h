// The per-device profile records in the per-user settings store, as both
// programs read and write them: group paths, keys, value encodings and the
// reminder rule.
//
//   Devices/Displays/<escaped display name>/<key>
//   Devices/Printers/<escaped printer name>/<record name>/<key>
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace ProfileRecord {

// Groups.
inline constexpr char kDevicesGroup[] = "Devices";
inline constexpr char kDisplaysGroup[] = "Displays";
inline constexpr char kPrintersGroup[] = "Printers";
inline constexpr char kProjectorGroup[] = "Projector";

// Keys of a display record (encodings in brackets).
inline constexpr char kProfileFilename[] = "ProfileFilename";                           // text
inline constexpr char kProfileCreatedDate[] = "ProfileCreatedDate";                     // date
inline constexpr char kReminder[] = "Reminder";                                         // integer, days
inline constexpr char kDisplayType[] = "DisplayType";                                   // text
inline constexpr char kDisplayConnected[] = "DisplayConnected";                         // flag
inline constexpr char kAdvancedCalibrationSettings[] = "AdvancedCalibrationSettings";   // flag
inline constexpr char kOptimizeLuminance[] = "OptimizeLuminance";                       // integer
inline constexpr char kPreCal[] = "PreCal";                                             // flag
inline constexpr char kWhitePoint[] = "WhitePoint";                                     // text
inline constexpr char kFlareCorrection[] = "FlareCorrection";                           // flag
inline constexpr char kPrintSimulation[] = "PrintSimulation";                           // flag
inline constexpr char kAmbientLevel[] = "AmbientLevel";                                 // "Native" or number
inline constexpr char kAmbientLuxMeasurement[] = "AmbientLuxMeasurement";               // number
inline constexpr char kEnableDDC[] = "EnableDDC";                                       // flag
inline constexpr char kCalibrationMatrix[] = "CalibrationMatrix";                       // text
inline constexpr char kAmbientMonitoringMode[] = "AmbientMonitoringMode";               // integer
inline constexpr char kPerformAmbientLightPeriod[] = "PerformAmbientLightPeriod";       // integer
inline constexpr char kSignificantAmbientDifference[] = "SignificantAmbientDifference"; // integer
inline constexpr char kCalibrationType[] = "CalibrationType"; // integer, calibration program only

// Keys of a printer record.
inline constexpr char kIsProfileOptimized[] = "IsProfileOptimized"; // flag
inline constexpr char kPrinterType[] = "PrinterType";               // text

// "CalibrationType" values; a missing key reads as kCalibrationTypeUnknown.
inline constexpr int kCalibrationTypeUnknown = -1;
inline constexpr int kCalibrationTypeWhiteLed = 0;
inline constexpr int kCalibrationTypeCcfl = 1;

// A device name as one settings group: "%", "/" and "\" are percent-encoded,
// so a name never creates nested groups and the encoding can be undone.
// Everything else stays as it is, so ordinary names are stored unchanged.
QString escapeDeviceName(const QString& name);
QString unescapeDeviceName(const QString& group);

// "Devices/Displays/<escaped name>"; empty for an empty name, which has no
// record (it would otherwise write into "Displays" itself).
QString displayGroupPath(const QString& displayName);

// Flag: the text "1" or "0"; reads false for "0", "false" and the empty text.
QString flagText(bool value);
bool flagValue(const QVariant& stored);

// Date: ISO 8601 text of a local date and time; invalid when unparsable.
QString dateText(const QDateTime& localTime);
QDateTime dateValue(const QVariant& stored);

// "Reminder" days for the reminder choice in weeks (0 never, 1, 2 or 4).
int reminderDaysForWeeks(int weeks);

// Whether a display is due for re-profiling. A display without a valid
// profile date is always due; a period of 0 or less never reminds otherwise;
// else the profile is due when it was created more than reminderDays whole
// days before now (a profile exactly that old is still current).
bool isProfileDue(const QDateTime& created, int reminderDays, const QDateTime& now);

} // namespace ProfileRecord
