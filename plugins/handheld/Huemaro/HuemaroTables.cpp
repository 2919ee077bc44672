/*
 * Maps the dial spectrophotometer's SDK error numbers, mode names, dial positions and name option
 * to the framework's codes, kinds, mode lists and display names. Every function here is a pure
 * lookup with no state. The fallbacks are kCVResponseSdkError for an out-of-range error, "Unknown"
 * for an unlisted mode, an empty list or "" for an unlisted position, and the combined name for
 * any option text but "yes" or "no".
 */
#include "HuemaroTables.h"

#include <algorithm>

namespace huemaro_plugin {

CalvoraDevice::Error responseCodeForSdkError(int sdkError)
{
    // Indexed directly by the SDK's error number, so the order is the mapping: entry 6 is
    // kCVResponseNotCalibrated, matching kNotCalibratedSdkError.
    static const CalvoraDevice::Error codes[] = {
        kCVResponseSuccess,       kCVResponseRefused,         kCVResponseNotConnected,  kCVResponseNotReady,
        kCVResponseDeviceError28, kCVResponseDialPosition,    kCVResponseNotCalibrated, kCVResponseDeviceError31,
        kCVResponseDeviceError24, kCVResponseInvalidValue,    kCVResponseDeviceError32, kCVResponseDeviceError33,
        kCVResponseUnsupported,   kCVResponseInvalidArgument, kCVResponseDeviceError34, kCVResponseDeviceError27};
    // With sixteen entries, both -1 and 16 fall outside the table and come back as the generic SDK
    // error instead of reading past the array.
    if (sdkError < 0 || sdkError >= static_cast<int>(sizeof codes / sizeof codes[0]))
        return kCVResponseSdkError;
    return codes[sdkError];
}

std::string measurementKind(const std::string& mode)
{
    if (mode == "SingleEmission")
        return "Emissive";
    // Spot and scanning reflectance share one kind, so a measurement's kind does not tell which of
    // the two was used.
    if (mode == "SingleReflectance" || mode == "ScanningReflectance")
        return "Reflective";
    if (mode == "SingleAmbientLight")
        return "Ambient";
    return "Unknown";
}

std::vector<std::string> modesForPosition(const std::string& position, const std::vector<std::string>& available)
{
    std::vector<std::string> offered;
    // Each position's list is fixed in display order; any other position, such as "WhiteTile",
    // leaves it empty, and the position offers no mode.
    if (position == "Substrate")
        offered = {"SingleReflectance", "ScanningReflectance", "SingleEmission"};
    else if (position == "Projector")
        offered = {"SingleEmission"};
    else if (position == "Ambient")
        offered = {"SingleAmbientLight"};
    std::vector<std::string> modes;
    // Filtering walks the offered list, not the available one, so the result keeps the position's
    // order. For example, Substrate with only {"SingleEmission"} available yields
    // {"SingleEmission"}.
    for (const std::string& mode : offered) {
        if (std::find(available.begin(), available.end(), mode) != available.end())
            modes.push_back(mode);
    }
    return modes;
}

// Returns the position's first listed mode whether or not the SDK offers it.
std::string modeForPosition(const std::string& position)
{
    if (position == "Substrate")
        return "SingleReflectance";
    if (position == "Projector")
        return "SingleEmission";
    if (position == "Ambient")
        return "SingleAmbientLight";
    return "";
}

std::string displayNameFor(const std::string& isLirven)
{
    // Matches exact text only; "Yes", "" or any other value gives the combined name.
    if (isLirven == "yes")
        return "Huemaro Lirven";
    if (isLirven == "no")
        return "Huemaro Sabrel";
    return "Huemaro Lirven/Sabrel";
}

} // namespace huemaro_plugin
