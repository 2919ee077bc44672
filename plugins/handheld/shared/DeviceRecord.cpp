/*
 * Empties a device record so that it shows no instrument: serial number, calibration, software
 * measurement, attributes and modes are all reset.
 */
#include "DeviceRecord.h"

#include <cvdevice/CVDeviceRecord.h>

namespace handheld {

void clearDeviceRecord(CalvoraDevice::MutableDevice& record)
{
    record.setSerialNumber("");
    record.setCalibrationStatus(0);
    record.setSoftwareMeasurementAvailable(false);
    CVDeviceClearAttributes(record.device());
    record.setModes({});
}

} // namespace handheld
