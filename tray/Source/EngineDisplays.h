// The displays as the profile-building engine lists them: each one's engine
// id and name, in the engine's order. Errors go into the tray log; a failed
// list is an empty one.
#pragma once

#include <QList>
#include <QString>

inline namespace HuemaroTray {

class BrumoTrayLogger;

struct EngineDisplay {
    int id = 0;
    QString name; // as the engine reports it, possibly empty
};

QList<EngineDisplay> engineDisplays(BrumoTrayLogger* log);

} // namespace HuemaroTray
