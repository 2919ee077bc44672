/*
 * Maps an SDK status to a response code. Statuses 0 to 15 index the table in order, and any
 * negative status or one past its end, such as 16, becomes kCVResponseSdkError.
 */
#include "VuKadraTables.h"

namespace vukadra {

CalvoraDevice::Error responseCodeForSdkStatus(int status)
{
    static const CalvoraDevice::Error table[] = {
        kCVResponseSuccess,       kCVResponseRefused,       kCVResponseNotConnected,    kCVResponseUnsupported,
        kCVResponseDeviceError24, kCVResponseNoChart,       kCVResponseNotPrescanned,   kCVResponseDeviceError19,
        kCVResponseDeviceError42, kCVResponseDeviceError27, kCVResponseInvalidArgument, kCVResponseNotReady,
        kCVResponseDeviceError43, kCVResponseDeviceError44, kCVResponseDeviceError45,   kCVResponseDeviceError46};
    if (status >= 0 && status < static_cast<int>(sizeof table / sizeof table[0]))
        return table[status];
    return kCVResponseSdkError;
}

} // namespace vukadra
