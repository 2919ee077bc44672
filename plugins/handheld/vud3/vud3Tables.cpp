#include "vud3Tables.h"

#include <array>

#include <cvdevice/CVResponseCodes.h>

namespace vud3tables {

namespace {

constexpr std::array<const char*, 7> kMeasurementModes = {"CRT",      "LCD",         "LCDsim",     "LCDseq",
                                                          "CRTFixed", "CRTAutoDark", "LCDsimFixed"};

constexpr std::array<const char*, 5> kCalibrationSources = {"CS_FACTORY", "CS_GENERIC_CMF", "CS_CUSTOM_CMF",
                                                            "CS_GENERIC_DISPLAY", "CS_USER_SUPPLIED"};

constexpr std::array<const char*, 18> kDisplayTypes = {
    "CMF",         "CUSTOM",      "CRT",         "CCFL_IPS",      "CCFL_VPA",      "CCFL_TFT",
    "CCFL_WG_IPS", "CCFL_WG_VPA", "CCFL_WG_TFT", "LED_WHITE_IPS", "LED_WHITE_VPA", "LED_WHITE_TFT",
    "LED_RGB_IPS", "LED_RGB_VPA", "LED_RGB_TFT", "LED_OLED",      "LED_AMOLED",    "PLASMA"};

template <std::size_t N>
std::string nameAt(const std::array<const char*, N>& names, long long number, const char* otherwise)
{
    return number >= 0 && number < static_cast<long long>(N) ? names[static_cast<std::size_t>(number)] : otherwise;
}

struct StatusRange {
    int low;
    int high;
    int code;
};

// SDK status ranges (inclusive) and their response codes.
constexpr StatusRange kStatusCodes[] = {
    {0, 0, kCVResponseSuccess},
    {-508, -508, kCVResponseSuccess},
    {16, 16, kCVResponseDeviceError60},
    {80, 81, kCVResponseDeviceError59},
    {96, 96, kCVResponseDeviceError59},
    {128, 128, kCVResponseCommandNotHandled},
    {-504, -504, kCVResponseCommandNotHandled},
    {129, 129, kCVResponseDeviceError54},
    {-512, -512, kCVResponseDeviceError54},
    {-714, -700, kCVResponseDeviceError58},
    {-606, -600, kCVResponseNoReading},
    {-520, -520, kCVResponseLibraryUnusable},
    {-519, -519, kCVResponseNotReady},
    {-510, -510, kCVResponseNotReady},
    {-101, -101, kCVResponseNotReady},
    {-517, -517, kCVResponseInvalidArgument},
    {-513, -513, kCVResponseDeviceError55},
    {-509, -509, kCVResponseRefused},
    {-505, -505, kCVResponseRefused},
    {-102, -102, kCVResponseDeviceGone},
};

} // namespace

std::string measurementModeName(int number)
{
    return nameAt(kMeasurementModes, number, "Unknown");
}

int measurementModeNumber(const std::string& name)
{
    for (std::size_t i = 0; i < kMeasurementModes.size(); ++i) {
        if (name == kMeasurementModes[i])
            return static_cast<int>(i);
    }
    return 0;
}

std::string ledConfigWord(int number)
{
    switch (number) {
    case 1:
        return "FLASH";
    case 3:
        return "PULSE";
    default:
        return "OFF";
    }
}

int ledConfigNumber(const std::string& word)
{
    if (word == "FLASH")
        return 1;
    if (word == "PULSE")
        return 3;
    return 0;
}

std::string calibrationSourceName(int32_t source)
{
    return nameAt(kCalibrationSources, source, "Invalid");
}

std::string displayTypeName(int16_t type)
{
    return nameAt(kDisplayTypes, type, "Unknown");
}

int responseCodeForSdkStatus(int status)
{
    for (const StatusRange& range : kStatusCodes) {
        if (status >= range.low && status <= range.high)
            return range.code;
    }
    return kCVResponseSdkError;
}

} // namespace vud3tables
