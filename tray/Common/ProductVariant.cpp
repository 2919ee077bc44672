#include "ProductVariant.h"

#include <QObject>

#include <initializer_list>

namespace ProductVariant {

namespace {

bool isOneOf(int productId, std::initializer_list<int> ids)
{
    for (int id : ids)
        if (id == productId)
            return true;
    return false;
}

} // namespace

QString organisationName()
{
    return QStringLiteral("Calvora");
}

QString trayLoggerFileName(int productId)
{
    switch (productId) {
    case 1:
        return QStringLiteral("HuemaroCreateTrayLogger.txt");
    case 2:
        return QStringLiteral("HuemaroDesignTrayLogger.txt");
    case 5:
        return QStringLiteral("VeliskTrayLogger.txt");
    case 8:
        return QStringLiteral("HuemaroDisplayTrayLogger.txt");
    case 9:
        return QStringLiteral("VuProfilerTrayLogger.txt");
    case 10:
        return QStringLiteral("VuProfilerD2TarvelEditionTrayLogger.txt");
    case 11:
        return QStringLiteral("HuemaroBellunTrayLogger.txt");
    default:
        return QStringLiteral("VuProfilerD2TarvelEditionLogger.txt");
    }
}

QString mainApplicationName(int productId)
{
    switch (productId) {
    case 8:
        return QStringLiteral("HuemaroDisplay");
    case 9:
        return QStringLiteral("VuProfiler");
    case 10:
        return QStringLiteral("VuProfilerD2TarvelEdition");
    case 11:
        return QStringLiteral("Huemaro Bellun");
    default:
        return QString();
    }
}

QString productFolderName(int productId)
{
    switch (productId) {
    case 8:
        return QStringLiteral("HuemaroDisplay");
    case 9:
        return QStringLiteral("VUProfiler");
    case 10:
        return QStringLiteral("VuProfilerD2TarvelEdition");
    case 11:
        return QStringLiteral("HuemaroBellun");
    default:
        return QString();
    }
}

QString deviceReadyName(int productId)
{
    switch (productId) {
    case 8:
        return QStringLiteral("Huemaro");
    case 9:
    case 10:
        return QStringLiteral("VuDisplay");
    case 11:
        return QStringLiteral("HuemaroBellun");
    default:
        return QString();
    }
}

QString flareMeasurementsKey(int productId)
{
    return isOneOf(productId, {6, 8, 11}) ? QStringLiteral("FlareMeasurements") : QStringLiteral("FlareMeasurement");
}

QString launchMenuCaption(int productId)
{
    switch (productId) {
    case 8:
        return QObject::tr("Launch Huemaro Display...", "MenuItem");
    case 9:
        return QObject::tr("Launch VuProfiler...", "MenuItem");
    case 10:
        return QObject::tr("Launch VuProfilerD2TarvelEdition...", "MenuItem");
    case 11:
        return QObject::tr("Launch Huemaro Bellun...", "MenuItem");
    default:
        return QObject::tr("&Profile my Display...", "MenuItem");
    }
}

QString displayNameFormat(int productId)
{
    return isOneOf(productId, {9, 10, 11}) ? QObject::tr("DISPLAY%1") : QObject::tr("Display %1");
}

bool isDisplayProfilingProduct(int productId)
{
    return isOneOf(productId, {8, 9, 10, 11});
}

bool isNotDisplayProfilingProduct(int productId)
{
    return !isDisplayProfilingProduct(productId);
}

bool showsDisplayCalibrationLaunch(int productId)
{
    return isOneOf(productId, {1, 2, 5, 8, 9, 10, 11});
}

bool showsAmbientMonitoringDisabled(int productId)
{
    return isOneOf(productId, {8, 9});
}

bool showsPreferences(int productId)
{
    return isOneOf(productId, {8, 9, 11});
}

bool showsCreatePalette(int productId)
{
    return !isOneOf(productId, {4, 6, 7, 8, 9, 10, 11});
}

bool isVuProfilerProduct(int productId)
{
    return isOneOf(productId, {9, 10});
}

bool usesColorimeterAmbientSource(int deviceType, int productId)
{
    if (isOneOf(productId, {8, 9}))
        return deviceType == 7;
    if (productId == 10)
        return deviceType == 1 || deviceType == 7;
    return false;
}

bool usesSystemAmbientSensors(bool operatingSystemTestPassed, int productId)
{
    return operatingSystemTestPassed && productId == 6;
}

} // namespace ProductVariant
