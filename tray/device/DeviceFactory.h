// Makes the measurement driver of the tray's ambient-light source.
#pragma once

#include "device/IBrumoDriver.h"

#include <QObject>

#include <cvdevice/CVBase.h>

inline namespace HuemaroTray {

class DeviceFactory : public QObject {
    Q_OBJECT
public:
    // The process's factory, made on first use and never deleted.
    static DeviceFactory* instance();

    // A colorimeter driver over the display colorimeter's command layer, with
    // the tray's settings and no display context; the caller owns it. Both
    // arguments are ignored: this build has one kind of driver. centre: the
    // framework centre, null for the process's distributed one.
    IBrumoDriver* createDriver(int type, int other, CVDeviceCenterRef centre = nullptr);

private:
    DeviceFactory() = default;
};

} // namespace HuemaroTray
