/*
 * Describes each served product as one constant row and shares icon lists, titles and the common
 * display-product switches through named constants. product() walks the rows in order and answers
 * the fallback row, which is kept last, for any id it does not find.
 */
#include "Common/ProductTable.h"

#include <QtGlobal>

#include <iterator>

inline namespace HuemaroTray {

namespace ProductTable {

namespace {

// Four entries in Product::trayIconFiles order (start, all current, unused, attention); one file
// may serve two states, as the last two entries of each list do.
const char* const kHuemaroIcons[] = {"/Blackhuemaro.png", "/Greenhuemaro.png", "/Redhuemaro.png", "/Redhuemaro.png"};
// There is no black Velarin icon: the start entry is the green one.
const char* const kVelarinIcons[] = {"/Greenvelarin.png", "/Greenvelarin.png", "/Redvelarin.png", "/Redvelarin.png"};
const char* const kPaltrioIcons[] = {"/BlackcolorbyPaltrio.png", "/GreencolorbyPaltrio.png", "/RedcolorbyPaltrio.png",
                                     "/RedcolorbyPaltrio.png"};

// The attention title of rows 1, 2, 3, 7, 8, 11, 20 and the fallback.
const char* const kHuemaroAttention = "Huemaro: Attention Required";
// Rows 3, 4, 6, 7, 20 and the fallback all write this one tray logger file.
const char* const kSharedLogger = "VuProfilerD2TarvelEditionLogger.txt";
// Marked for translation under the "QObject" context only; ProductVariant::launchMenuCaption
// translates it when asked.
const char* const kProfileMyDisplay = QT_TRANSLATE_NOOP("QObject", "&Profile my Display...");

// The display-profiling products' common switches.
constexpr unsigned kDisplayProduct = DisplayProfiling | DisplayCalibrationLaunch;

// Columns: id, application, organisation, version, icons, attention title,
// display calibration program, palette program, tray logger, product folder,
// "Device Ready" name, launch caption, features.
const Product kProducts[] = {
    {1, "HuemaroPalettes", "Calvora", "1.4.0", kHuemaroIcons, kHuemaroAttention, "Calibration", "../Create",
     "HuemaroCreateTrayLogger.txt", nullptr, nullptr, kProfileMyDisplay, DisplayCalibrationLaunch | CreatePaletteEntry},
    {2, "HuemaroDesign", "Calvora", "1.4.0", kHuemaroIcons, kHuemaroAttention, "MonitorCalibration", "../Design",
     "HuemaroDesignTrayLogger.txt", nullptr, nullptr, kProfileMyDisplay, DisplayCalibrationLaunch | CreatePaletteEntry},
    {3, "HuemaroPhoto", "Calvora", "1.4.0", kHuemaroIcons, kHuemaroAttention, "HuemaroPhoto", "../Palvenor",
     kSharedLogger, nullptr, nullptr, kProfileMyDisplay, CreatePaletteEntry},
    {4, "Pellan Velarin Monitor Profiling Solution 2.0", "Calvora", "2.0.0", kVelarinIcons,
     "Velarin: Attention Required", "Pellan-Velarin-APS", nullptr, kSharedLogger, nullptr, nullptr, kProfileMyDisplay,
     0},
    {5, "VuCorsan", "Calvora", "1.4.0", kHuemaroIcons, "Velisk: Attention Required", "Calibration", "../OemVarnel",
     "VeliskTrayLogger.txt", nullptr, nullptr, kProfileMyDisplay, DisplayCalibrationLaunch | CreatePaletteEntry},
    {6, "Tinvaro", "Calvora", "1.4.0", kPaltrioIcons, "Tinvaro Tray: Attention Required", "Tinvaro", nullptr,
     kSharedLogger, nullptr, nullptr, kProfileMyDisplay, PluralFlareKey | AmbientFromSystemSensors},
    {7, "Huemaro SPECTRUM", "Dorvane", "1.0.0", kHuemaroIcons, kHuemaroAttention, "HuemaroSPECTRUM", nullptr,
     kSharedLogger, nullptr, nullptr, kProfileMyDisplay, 0},
    {8, "HuemaroDisplay", "Calvora", "1.0.2", kHuemaroIcons, kHuemaroAttention, "HuemaroDisplay", nullptr,
     "HuemaroDisplayTrayLogger.txt", "HuemaroDisplay", "Huemaro",
     QT_TRANSLATE_NOOP("QObject", "Launch Huemaro Display..."),
     kDisplayProduct | AmbientMonitoringDisabledEntry | PreferencesEntry | PluralFlareKey
         | AmbientFromDisplayColorimeter},
    {9, "VuProfiler", "Calvora", "1.4.0", kHuemaroIcons, "VuProfiler: Attention Required", "VuProfiler", nullptr,
     "VuProfilerTrayLogger.txt", "VUProfiler", "VuDisplay", QT_TRANSLATE_NOOP("QObject", "Launch VuProfiler..."),
     kDisplayProduct | AmbientMonitoringDisabledEntry | PreferencesEntry | VuProfilerFamily | CapitalDisplayNames
         | AmbientFromDisplayColorimeter},
    {10, "VuProfilerD2TarvelEdition", "Calvora", "1.0.0", kHuemaroIcons,
     "VuProfilerD2TarvelEdition: Attention Required", "VuProfilerD2TarvelEdition", nullptr,
     "VuProfilerD2TarvelEditionTrayLogger.txt", "VuProfilerD2TarvelEdition", "VuDisplay",
     QT_TRANSLATE_NOOP("QObject", "Launch VuProfilerD2TarvelEdition..."),
     kDisplayProduct | VuProfilerFamily | CapitalDisplayNames | AmbientFromDisplayColorimeter
         | AmbientFromVuDisplayColorimeter},
    {11, "HuemaroBellun", "Calvora", "1.0.0", kHuemaroIcons, kHuemaroAttention, "Huemaro Bellun", nullptr,
     "HuemaroBellunTrayLogger.txt", "HuemaroBellun", "HuemaroBellun",
     QT_TRANSLATE_NOOP("QObject", "Launch Huemaro Bellun..."),
     kDisplayProduct | PreferencesEntry | PluralFlareKey | CapitalDisplayNames},
    {20, "Huemaro", "Calvora", "1.4.0", kHuemaroIcons, kHuemaroAttention, nullptr, nullptr, kSharedLogger, nullptr,
     nullptr, kProfileMyDisplay, CreatePaletteEntry},
    // The fallback for every id that no row above lists.
    {0, "ouch", "Calvora", "1.4.0", kHuemaroIcons, kHuemaroAttention, nullptr, nullptr, kSharedLogger, nullptr, nullptr,
     kProfileMyDisplay, CreatePaletteEntry},
};

} // namespace

// Searches the rows in order and stops before the fallback: product(11) finds the HuemaroBellun
// row, while product(12), like any unlisted id, gets the fallback row named "ouch". The first
// matching row wins, so a repeated id hides its later rows.
const Product& product(int productId)
{
    // The fallback must stay the table's last row: this pointer ends the loop, so the fallback is
    // never compared, and id 0 reaches it only as the default.
    const Product* const fallback = std::end(kProducts) - 1;
    for (const Product* row = std::begin(kProducts); row != fallback; ++row)
        if (row->id == productId)
            return *row;
    // Answered for every unlisted id, negative ones included.
    return *fallback;
}

} // namespace ProductTable

} // namespace HuemaroTray
