/*
 * Gives this product's notification pop-up black text.
 */
#include "Source/HuemaroBellun/HMBellunBrumoNotification.h"

inline namespace HuemaroTray {

void HMBellunBrumoNotification::applyTextColour()
{
    setTextColour(Qt::black);
}

} // namespace HuemaroTray
