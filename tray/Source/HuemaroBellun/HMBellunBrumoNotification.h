// The pop-up of this product: black text.
#pragma once

#include "Source/BrumoNotification.h"

inline namespace HuemaroTray {

class HMBellunBrumoNotification : public BrumoNotification {
    Q_OBJECT
protected:
    void applyTextColour() override;
};

} // namespace HuemaroTray
