// The ambient-check intervals that the tray's preferences offer, keyed by
// the tray's ambient-interval codes (1 "5 minutes" to 4 "60 minutes").
#pragma once

#include <QMap>
#include <QString>

inline namespace HuemaroTray {

using AmbientMonitorIntervals = QMap<int, QString>;

// Every interval.
AmbientMonitorIntervals ambientMonitorIntervalLabels();
// Without the five-minute interval (code 1).
AmbientMonitorIntervals ambientMonitorIntervalLabelsNoFiveMinutes();

} // namespace HuemaroTray
