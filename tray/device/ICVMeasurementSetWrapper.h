// The numbers of one "Measure" answer, read per measurement and colour space.
#pragma once

#include <QList>

inline namespace HuemaroTray {

class ICVMeasurementSetWrapper {
public:
    virtual ~ICVMeasurementSetWrapper() = default;
    virtual int count() = 0;
    virtual QList<double> labValues(int index) = 0;
    virtual QList<double> xyzValues(int index) = 0;
    virtual QList<double> spectralValues(int index) = 0;
    // "Lux", else the illuminance of the spectrum, else -1.0.
    virtual double luxWithSpectralFallback(int index) = 0;
    // "LUX" (a colour space of its own beside "Lux"), else -1.0.
    virtual double luxValue(int index) = 0;
};

} // namespace HuemaroTray
