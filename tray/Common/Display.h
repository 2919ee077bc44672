// One display of the tray's display list, by name and engine index.
#pragma once

#include <QObject>
#include <QString>

inline namespace HuemaroTray {

class Display : public QObject {
    Q_OBJECT
public:
    Display(const QString& displayName, int displayIndex)
        : name(displayName)
        , index(displayIndex)
    {
    }

    const QString name;
    const int index;
};

} // namespace HuemaroTray
