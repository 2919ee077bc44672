// The "vud3" variant of the instrument model: it selects the instrument's
// stored calibration by name before measuring.
#pragma once

#include "DeviceModel.h"

inline namespace HuemaroApp {

class DeviceModelVuD3 : public DeviceModel {
    Q_OBJECT
public:
    explicit DeviceModelVuD3(QObject* parent = nullptr);

public slots:
    // calMatrix 0 (white LED) selects "Generic Type 9", any other value "Generic Type 3".
    void measure(int calMatrix) override;
};

} // namespace HuemaroApp
