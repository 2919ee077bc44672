// The tray's numbering of instrument types. Colorimeter types 1 to 3 share
// one framework device; 7 is the display colorimeter that also measures the
// room's light.
#pragma once

#include <QMetaType>

inline namespace HuemaroTray {

enum MeasurementDevice : int {
    NoMeasurementDevice = -1,
    DialSpectrophotometer = 0,
    VuDisplayColorimeter = 1,
    VuDisplayColorimeterType2 = 2,
    VuDisplayColorimeterType3 = 3,
    HandheldSpectrophotometer = 4,
    DisplayColorimeter = 7
};

} // namespace HuemaroTray

Q_DECLARE_METATYPE(MeasurementDevice)
