// Which display the colorimeter measures, and the calibration matrix that
// display wants.
#pragma once

#include <QString>

inline namespace HuemaroTray {

class IVuD3DisplayContext {
public:
    virtual ~IVuD3DisplayContext() = default;
    // -1 when no display is active.
    virtual int activeDisplayIndex() const = 0;
    virtual int displayCount() const = 0;
    // The calibration-matrix key of the display at 0 <= index < displayCount().
    virtual QString calibrationMatrixKey(int index) const = 0;
};

} // namespace HuemaroTray
