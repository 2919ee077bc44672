/*
 * Builds the interval tables of code to translated label for the preferences; each is filled once
 * into a function-local static and returned as a copy.
 */
#include "device/AmbientMonitorIntervals.h"

#include <QMetaType>
#include <QObject>

inline namespace HuemaroTray {

namespace {

void fill(AmbientMonitorIntervals& table, bool withFiveMinutes)
{
    // Registers the map type with Qt's meta-type system so it can travel in queued signals and
    // variants; filling either table does it.
    qRegisterMetaType<AmbientMonitorIntervals>("AmbientMonitorIntervals");
    if (withFiveMinutes)
        table.insert(1, QObject::tr("5 minutes"));
    table.insert(2, QObject::tr("10 minutes"));
    table.insert(3, QObject::tr("30 minutes"));
    table.insert(4, QObject::tr("60 minutes"));
}

} // namespace

AmbientMonitorIntervals ambientMonitorIntervalLabels()
{
    static AmbientMonitorIntervals table;
    if (table.isEmpty())
        fill(table, true);
    return table;
}

AmbientMonitorIntervals ambientMonitorIntervalLabelsNoFiveMinutes()
{
    static AmbientMonitorIntervals table;
    if (table.isEmpty())
        fill(table, false);
    return table;
}

} // namespace HuemaroTray
