// The tray's utilities service: the product identity that every variant
// switch keys on, and the measurement loggers' folder.
#pragma once

#include <QString>

namespace Utilities {

// The product id of this build, the same in every call.
inline int productId()
{
    return 11;
}

// The device type of this build, the same in every call.
inline int deviceType()
{
    return 7;
}

// "<data home>//Calvora//Huemaro////Logger//": only the last level is made,
// so this is empty when "Calvora" or "Huemaro" is missing. Computed afresh on
// every call.
QString logFolder();

} // namespace Utilities
