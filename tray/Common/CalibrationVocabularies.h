// The fixed texts that name calibration settings and states: the laptop
// calibration module's status texts, the white-point and gamma choices
// (integer codes registered under type names, so that signals can carry
// them queued), and the re-profiling reminder periods.
#pragma once

#include <QMap>
#include <QString>

#include <optional>

inline namespace HuemaroTray {

// Integer codes; each name is registered with the meta-type system.
using Talx2CalibrationStatus = int;
using WhitePointValues = int;
using GammaValues = int;

// The text of a code; nothing for a code that the table does not hold.
std::optional<QString> talx2CalibrationStatusText(int code);
std::optional<QString> whitePointValueText(int code);
std::optional<QString> gammaValueText(int code);

// Registers "Talx2CalibrationStatus", "WhitePointValues" and "GammaValues";
// runs by itself when the application object is made.
void registerCalibrationVocabularies();

// Period index (weeks - 1) to its translated label, for this build's
// product, built on the first call and kept.
QMap<int, QString> reminderPeriodLabels();
// The labels of a product id: id 11 has no "3 weeks".
QMap<int, QString> reminderPeriodLabelsFor(int productId);

// This build's product id.
inline constexpr int kProductId = 11;

} // namespace HuemaroTray
