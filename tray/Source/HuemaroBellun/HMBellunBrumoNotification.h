// The pop-up of this product: black text.
#pragma once

#include "BrumoNotification.h"

class HMBellunBrumoNotification : public BrumoNotification {
    Q_OBJECT
protected:
    void applyTextColour() override;
};
