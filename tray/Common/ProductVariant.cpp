/*
 * Answers each product-variant question from ProductTable: text answers convert one Latin-1 column
 * of the row, and yes/no answers test one feature bit, combined with the device type or the system
 * test for the ambient sources.
 */
#include "Common/ProductVariant.h"

#include "Common/ProductTable.h"

#include <QObject>

inline namespace HuemaroTray {

namespace ProductVariant {

namespace {

bool has(int productId, ProductTable::Feature feature)
{
    return ProductTable::product(productId).has(feature);
}

} // namespace

QString organisationName()
{
    // Fixed: no row is read, so even a row with another organisation answers "Calvora".
    return QStringLiteral("Calvora");
}

QString trayLoggerFileName(int productId)
{
    return QString::fromLatin1(ProductTable::product(productId).trayLoggerFileName);
}

QString mainApplicationName(int productId)
{
    // A display-profiling product's calibration program is the tray's main one.
    return isDisplayProfilingProduct(productId)
               ? QString::fromLatin1(ProductTable::product(productId).displayCalibrationProgram)
               : QString();
}

QString productFolderName(int productId)
{
    // A null column gives a null QString, so a product without a folder gets an empty name.
    return QString::fromLatin1(ProductTable::product(productId).productFolderName);
}

QString deviceReadyName(int productId)
{
    return QString::fromLatin1(ProductTable::product(productId).deviceReadyName);
}

QString flareMeasurementsKey(int productId)
{
    return has(productId, ProductTable::PluralFlareKey) ? QStringLiteral("FlareMeasurements")
                                                        : QStringLiteral("FlareMeasurement");
}

QString launchMenuCaption(int productId)
{
    return QObject::tr(ProductTable::product(productId).launchMenuCaption, "MenuItem");
}

QString displayNameFormat(int productId)
{
    // Both formats carry a %1 placeholder for the caller to fill.
    return has(productId, ProductTable::CapitalDisplayNames) ? QObject::tr("DISPLAY%1") : QObject::tr("Display %1");
}

bool isDisplayProfilingProduct(int productId)
{
    return has(productId, ProductTable::DisplayProfiling);
}

bool isNotDisplayProfilingProduct(int productId)
{
    return !isDisplayProfilingProduct(productId);
}

bool showsDisplayCalibrationLaunch(int productId)
{
    return has(productId, ProductTable::DisplayCalibrationLaunch);
}

bool showsAmbientMonitoringDisabled(int productId)
{
    return has(productId, ProductTable::AmbientMonitoringDisabledEntry);
}

bool showsPreferences(int productId)
{
    return has(productId, ProductTable::PreferencesEntry);
}

bool showsCreatePalette(int productId)
{
    return has(productId, ProductTable::CreatePaletteEntry);
}

bool isVuProfilerProduct(int productId)
{
    return has(productId, ProductTable::VuProfilerFamily);
}

bool usesColorimeterAmbientSource(int deviceType, int productId)
{
    // Example: device type 7 is a source for ids 8, 9 and 10, device type 1 only for id 10, and
    // neither type for id 11.
    return (deviceType == 7 && has(productId, ProductTable::AmbientFromDisplayColorimeter))
           || (deviceType == 1 && has(productId, ProductTable::AmbientFromVuDisplayColorimeter));
}

bool usesSystemAmbientSensors(bool operatingSystemTestPassed, int productId)
{
    // Only id 6 has this bit, and it counts only once the system test passed.
    return operatingSystemTestPassed && has(productId, ProductTable::AmbientFromSystemSensors);
}

} // namespace ProductVariant

} // namespace HuemaroTray
