// Operating-system services of the calibration program: the screen saver
// during a measurement, desktop composition, the system version and the
// colour directory.
#pragma once

#include "X11ScreenSaver.h"

#include <QObject>

inline namespace HuemaroApp {

class Utilities : public QObject {
    Q_OBJECT
public:
    static Utilities* instance();

    // Switches the screen saver back on (the settings it had) when this
    // program switched it off; true when nothing failed.
    virtual bool restoreScreenSaver();
    // Switches an active screen saver off and remembers its settings; true
    // when nothing failed. A second call keeps what the first remembered.
    virtual bool suspendScreenSaver();
    // X11 desktops have no composition switch of this kind: not available.
    virtual bool loadDesktopComposition();
    virtual bool isCompositionEnabled();
    virtual void setCompositionEnabled(bool enabled);
    virtual bool minorVersionAboveZero();

    // 1: a current system (every Linux counts as one).
    int osVersion();

    bool isScreenSaverSuspended() const { return screenSaverSuspended; }

protected:
    Utilities() = default;

private:
    static constexpr int kVersionUnknown = 5;

    bool minorVersionFlag = false;
    int osVersionCode = kVersionUnknown;
    bool screenSaverSuspended = false;
    X11ScreenSaverSettings savedScreenSaver;
};

// The colour directory ($XDG_DATA_HOME/icc/) with a trailing "/"; empty when
// the user's data folder is unknown.
QString colorDirectory();

} // namespace HuemaroApp
