/* The whole device framework C interface. */
#ifndef CVDEVICE_CVDEVICEFRAMEWORK_H
#define CVDEVICE_CVDEVICEFRAMEWORK_H

#include "CVBase.h"
#include "CVCoder.h"
#include "CVCommand.h"
#include "CVDeviceBroker.h"
#include "CVDeviceCenter.h"
#include "CVDeviceRecord.h"
#include "CVHardware.h"
#include "CVKeys.h"
#include "CVLibrary.h"
#include "CVLog.h"
#include "CVMeasurement.h"
#include "CVResponseCodes.h"
#include "CVRunLoop.h"
#include "CVValues.h"

#endif
