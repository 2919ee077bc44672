#include "VuKadraTables.h"

namespace vukadra {

CalvoraDevice::Error responseCodeForSdkStatus(int status)
{
    static const CalvoraDevice::Error table[] = {0, 3, 1, 10, 24, 40, 41, 19, 42, 27, 9, 29, 43, 44, 45, 46};
    if (status >= 0 && status < static_cast<int>(sizeof table / sizeof table[0]))
        return table[status];
    return CalvoraDevice::kErrorSdk;
}

} // namespace vukadra
