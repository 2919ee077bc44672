// The product-variant switches of the tray agent. One tray program serves
// several products of the maker; every switch answers from the product id,
// which defaults to this build's id at each call, so that the other variants
// can be asked for as well.
#pragma once

#include "Common/Utilities.h"

#include <QString>

inline namespace HuemaroTray {

namespace ProductVariant {

// "Calvora" for every product.
QString organisationName();

QString trayLoggerFileName(int productId = utilitiesInstance()->productId());
// The calibration program that the tray starts (with its blank for id 11).
QString mainApplicationName(int productId = utilitiesInstance()->productId());
// The folder under the application-data folders, and the creator that a
// profile rebuilt by the tray must carry (without a blank for id 11).
QString productFolderName(int productId = utilitiesInstance()->productId());
// Fills the "%1 Device Ready" menu text; a null string for products without one.
QString deviceReadyName(int productId = utilitiesInstance()->productId());
QString flareMeasurementsKey(int productId = utilitiesInstance()->productId());
// Translated with the disambiguation "MenuItem".
QString launchMenuCaption(int productId = utilitiesInstance()->productId());
QString displayNameFormat(int productId = utilitiesInstance()->productId());

bool isDisplayProfilingProduct(int productId = utilitiesInstance()->productId());
bool isNotDisplayProfilingProduct(int productId = utilitiesInstance()->productId());
bool showsDisplayCalibrationLaunch(int productId = utilitiesInstance()->productId());
bool showsAmbientMonitoringDisabled(int productId = utilitiesInstance()->productId());
bool showsPreferences(int productId = utilitiesInstance()->productId());
bool showsCreatePalette(int productId = utilitiesInstance()->productId());
bool isVuProfilerProduct(int productId = utilitiesInstance()->productId());

bool usesColorimeterAmbientSource(int deviceType, int productId = utilitiesInstance()->productId());
bool usesSystemAmbientSensors(bool operatingSystemTestPassed, int productId = utilitiesInstance()->productId());

} // namespace ProductVariant

} // namespace HuemaroTray
