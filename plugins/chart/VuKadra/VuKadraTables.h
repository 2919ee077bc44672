#pragma once

// The chart reader's fixed words and numbers.
#include "CalvoraDevice/CommandVocabulary.h"

namespace vukadra {

constexpr char kScanningMode[] = "ScanningReflectance";
constexpr char kKeysAndValuesText[] = "Number of keys is not equal to number of values";
constexpr char kMeasuringText[] = "A chart measurement is running";
constexpr char kNoChartText[] = "No chart is loaded: pre-scan one first";

// Library status to response code; statuses without an entry give 14.
CalvoraDevice::Error responseCodeForSdkStatus(int status);

} // namespace vukadra
