// The products that one tray program serves, a row each: every product-variant
// answer (names, texts, icons, programs and menu switches) comes from the
// product's row, so that a product is described in one place. Ids that no row
// lists share the fallback row.
#pragma once

inline namespace HuemaroTray {

namespace ProductTable {

// The yes/no answers of a product.
enum Feature : unsigned {
    DisplayProfiling = 1u << 0,
    DisplayCalibrationLaunch = 1u << 1,
    AmbientMonitoringDisabledEntry = 1u << 2,
    PreferencesEntry = 1u << 3,
    CreatePaletteEntry = 1u << 4,
    VuProfilerFamily = 1u << 5,
    // "FlareMeasurements" rather than "FlareMeasurement".
    PluralFlareKey = 1u << 6,
    // "DISPLAY%1" rather than "Display %1".
    CapitalDisplayNames = 1u << 7,
    // The ambient light comes from the display colorimeter (device type 7),
    // from the first VuDisplay colorimeter type (1), or from the computer's
    // own sensors once the operating system passed its test.
    AmbientFromDisplayColorimeter = 1u << 8,
    AmbientFromVuDisplayColorimeter = 1u << 9,
    AmbientFromSystemSensors = 1u << 10,
};

struct Product {
    int id;
    const char* applicationName;
    const char* organisationName;
    const char* versionText;
    // Start, all current, unused, attention; each with a leading "/".
    const char* const* trayIconFiles;
    const char* attentionTitle; // untranslated
    // The program that "launch display calibration" starts; null for none.
    const char* displayCalibrationProgram;
    // The palette program, relative to the tray's folder; null for none.
    const char* palettesProgram;
    const char* trayLoggerFileName;
    const char* productFolderName; // null for none
    const char* deviceReadyName;   // null for none
    const char* launchMenuCaption; // untranslated
    unsigned features;

    bool has(Feature feature) const { return (features & feature) != 0; }
};

// The product's row, or the fallback row for an id that no row lists.
const Product& product(int productId);

} // namespace ProductTable

} // namespace HuemaroTray
