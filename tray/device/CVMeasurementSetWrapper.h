// A framework measurement set, owned: whoever receives the wrapper deletes
// it, which releases the set.
#pragma once

#include "device/ICVMeasurementSetWrapper.h"

#include <cvdevice/CVBase.h>

inline namespace HuemaroTray {

class CVMeasurementSetWrapper : public ICVMeasurementSetWrapper {
public:
    // Takes over the caller's reference.
    explicit CVMeasurementSetWrapper(CVMeasurementSetRef set);
    ~CVMeasurementSetWrapper() override;
    CVMeasurementSetWrapper(const CVMeasurementSetWrapper&) = delete;
    CVMeasurementSetWrapper& operator=(const CVMeasurementSetWrapper&) = delete;

    int count() override;
    QList<double> labValues(int index) override;
    QList<double> xyzValues(int index) override;
    QList<double> spectralValues(int index) override;
    double luxWithSpectralFallback(int index) override;
    double luxValue(int index) override;

private:
    // Empty when the index or the space is unknown.
    QList<double> valuesForColorSpace(int index, const char* space);

    CVMeasurementSetRef set;
};

} // namespace HuemaroTray
