/*
 * Holds the VuPro plug-in's fixed lookups and text rules as plain functions with no shared state.
 * The two tables are function-local statics, built on first use. Mode names pair the framework's
 * names with the SDK's, SDK error numbers become framework response codes, and the remaining
 * functions parse SDK option text and attribute values.
 */
#include "VuProTables.h"

#include <cctype>
#include <climits>
#include <map>

namespace vupro {

const std::vector<std::pair<std::string, std::string>>& modeTable()
{
    // The first of each pair is the framework's mode name and the second is the SDK's
    // "MeasurementMode" value.
    static const std::vector<std::pair<std::string, std::string>> table{
        {"SingleReflectance", "ReflectanceSpot"},
        {"ScanningReflectance", "ReflectanceScan"},
        {"SingleEmission", "EmissionSpot"},
        {"SingleAmbientLight", "AmbientLightSpot"},
        {"ScanningAmbientLight", "AmbientLightScan"},
        {"SingleReflectanceDual", "DualReflectanceSpot"},
        {"ScanningReflectanceDual", "DualReflectanceScan"},
        {"MeasurementModeUndefined", "MeasurementModeUndefined"},
        {"", ""},
    };
    return table;
}

CalvoraDevice::Error responseCodeForSdkError(int sdkError)
{
    // Any number not listed, negative ones included, falls back to kCVResponseSdkError. Several
    // SDK numbers can share one response code, as 51 and 52 do.
    static const std::map<int, CalvoraDevice::Error> table{
        {0, kCVResponseSuccess},          {1, kCVResponseDeviceError27},  {2, kCVResponseInvalidArgument},
        {10, kCVResponseInvalidArgument}, {11, kCVResponseRefused},       {12, kCVResponseNotConnected},
        {13, kCVResponseNotCalibrated},   {14, kCVResponseUnsupported},   {15, kCVResponseDeviceError16},
        {16, kCVResponseDeviceError61},   {17, kCVResponseDeviceError33}, {18, kCVResponseDeviceError24},
        {19, kCVResponseDeviceError34},   {51, kCVResponseNotReady},      {52, kCVResponseNotReady},
        {53, kCVResponseDeviceError62},   {60, kCVResponseInvalidValue},  {62, kCVResponseDeviceError63},
        {63, kCVResponseDeviceError64},   {64, kCVResponseDeviceError20}, {65, kCVResponseDeviceError49},
        {66, kCVResponseDeviceError66},   {67, kCVResponseDeviceError67}, {71, kCVResponseDeviceError28},
        {72, kCVResponseDeviceError65},
    };
    auto it = table.find(sdkError);
    return it == table.end() ? kCVResponseSdkError : it->second;
}

bool isScanningMode(const std::string& mode)
{
    return mode == "ScanningReflectance" || mode == "ScanningAmbientLight" || mode == "ScanningReflectanceDual";
}

std::vector<std::string> splitOptionList(const std::string& text)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    // For "a;;b;" the loop yields "a", then "" from the two adjacent separators, then "b". start
    // then equals the size, so the loop ends without an empty last piece.
    while (start < text.size()) {
        const std::string::size_type end = text.find(';', start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string normalisedAttributeValue(const std::string& value)
{
    if (value.empty())
        return value;
    const char first = value.front();
    // Only the first character decides, so "Yes" and "true" give "1", "False" gives "0", and "2"
    // stays "2".
    if (first == 'y' || first == 'Y' || first == 't' || first == 'T')
        return "1";
    if (first == 'n' || first == 'N' || first == 'f' || first == 'F')
        return "0";
    return value;
}

int leadingNumber(const std::string& text)
{
    // A long long holds value*10+9 for any value up to INT_MAX, so the check after each digit
    // catches overflow before it wraps. "99999999999999" returns INT_MAX at its tenth digit, and
    // "42 patches" stops at the space with 42.
    long long value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return INT_MAX; // a count past any instrument's: kept, not wrapped
    }
    return static_cast<int>(value);
}

} // namespace vupro
