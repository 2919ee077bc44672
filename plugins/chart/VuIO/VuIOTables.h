#pragma once

// The scanning table's fixed words and numbers.
#include "CalvoraDevice/CommandVocabulary.h"

namespace vuio {

constexpr char kTableName[] = "VUTOculenTable1";
constexpr char kScanningMode[] = "ScanningReflectance";
constexpr char kSingleMode[] = "SingleReflectance";
// The head is a USB device of the instrument maker beside the table.
constexpr long long kMakerVendorId = 0x2F3C;
constexpr long long kHeadProductId = 8192;

constexpr char kScanRunningText[] = "A chart scan is running";
// getMeasurementData: the SDK holds another number of samples than expected.
constexpr int kWrongSampleCount = 7;

// SDK error number to response code; numbers without an entry give 14.
CalvoraDevice::Error responseCodeForSdkError(int sdkError);

// A decimal number that fills the whole text (blanks around it allowed).
bool parseNumber(const char* text, double& value);

} // namespace vuio
