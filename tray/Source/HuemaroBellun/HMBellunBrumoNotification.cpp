#include "HMBellunBrumoNotification.h"

void HMBellunBrumoNotification::applyTextColour()
{
    setTextColour(Qt::black);
}
