#pragma once

// The chart reader's fixed words and numbers.
#include "CalvoraDevice/CommandVocabulary.h"

namespace vukadra {

constexpr char kScanningMode[] = "ScanningReflectance";
constexpr CalvoraDevice::Error kErrorBusy = 3;
constexpr CalvoraDevice::Error kErrorCalibrateWhileMeasuring = 5;
constexpr CalvoraDevice::Error kErrorModeWhileMeasuring = 4;
constexpr CalvoraDevice::Error kErrorMeasureWhileMeasuring = 6;
constexpr CalvoraDevice::Error kErrorUnknownMode = 7;
constexpr CalvoraDevice::Error kErrorKeysAndValues = 9;
constexpr CalvoraDevice::Error kErrorEmptyChart = 22;
constexpr char kKeysAndValuesText[] = "Number of keys is not equal to number of values";
constexpr char kMeasuringText[] = "A chart measurement is running";

// Library status to response code; statuses without an entry give 14.
CalvoraDevice::Error responseCodeForSdkStatus(int status);

} // namespace vukadra
