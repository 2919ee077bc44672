#include "ProductChoice.h"

#include <QCoreApplication>

namespace ProductChoice {

namespace {

struct Key {
    const char* text;
    Variant variant;
};

// Order matters: "VuProfilerD2TarvelEdition" before "VuProfiler", and
// "Huemaro Bellun Tray" before "Display".
constexpr Key kKeys[] = {
    {"Photo", {3, 0}},      {"Design", {2, 0}},
    {"Create", {1, 2}},     {"VuCorsanTray", {5, 4}},
    {"Tinvaro", {6, 1}},    {"Velarin", {4, 1}},
    {"Spectrum", {7, 0}},   {"Huemaro Bellun Tray", {kHuemaroBellun, -1}},
    {"Display", {8, 7}},    {"VuProfilerD2TarvelEdition", {10, 1}},
    {"VuProfiler", {9, 7}},
};

} // namespace

std::optional<Variant> variantForProgramName(const QString& programName)
{
    for (const Key& key : kKeys)
        if (programName.contains(QLatin1String(key.text), Qt::CaseSensitive))
            return key.variant;
    return std::nullopt;
}

QString applicationName(int productId)
{
    switch (productId) {
    case 1:
        return QStringLiteral("HuemaroPalettes");
    case 2:
        return QStringLiteral("HuemaroDesign");
    case 3:
        return QStringLiteral("HuemaroPhoto");
    case 4:
        return QStringLiteral("Pellan Velarin Monitor Profiling Solution 2.0");
    case 5:
        return QStringLiteral("VuCorsan");
    case 6:
        return QStringLiteral("Tinvaro");
    case 7:
        return QStringLiteral("Huemaro SPECTRUM");
    case 8:
        return QStringLiteral("HuemaroDisplay");
    case 9:
        return QStringLiteral("VuProfiler");
    case 10:
        return QStringLiteral("VuProfilerD2TarvelEdition");
    case 11:
        return QStringLiteral("HuemaroBellun");
    case 20:
        return QStringLiteral("Huemaro");
    default:
        return QStringLiteral("ouch");
    }
}

QString organisationName(int productId)
{
    return productId == 7 ? QStringLiteral("Dorvane") : QStringLiteral("Calvora");
}

QString productVersionText(int productId)
{
    switch (productId) {
    case 4:
        return QStringLiteral("2.0.0");
    case 7:
    case 10:
    case 11:
        return QStringLiteral("1.0.0");
    case 8:
        return QStringLiteral("1.0.2");
    default:
        return QStringLiteral("1.4.0");
    }
}

QStringList trayIconFiles(int productId)
{
    switch (productId) {
    case 4:
        return {QStringLiteral("/Greenvelarin.png"), QStringLiteral("/Greenvelarin.png"),
                QStringLiteral("/Redvelarin.png"), QStringLiteral("/Redvelarin.png")};
    case 6:
        return {QStringLiteral("/BlackcolorbyPaltrio.png"), QStringLiteral("/GreencolorbyPaltrio.png"),
                QStringLiteral("/RedcolorbyPaltrio.png"), QStringLiteral("/RedcolorbyPaltrio.png")};
    default:
        return {QStringLiteral("/Blackhuemaro.png"), QStringLiteral("/Greenhuemaro.png"),
                QStringLiteral("/Redhuemaro.png"), QStringLiteral("/Redhuemaro.png")};
    }
}

const char* attentionTitle(int productId)
{
    switch (productId) {
    case 4:
        return "Velarin: Attention Required";
    case 5:
        return "Velisk: Attention Required";
    case 6:
        return "Tinvaro Tray: Attention Required";
    case 9:
        return "VuProfiler: Attention Required";
    case 10:
        return "VuProfilerD2TarvelEdition: Attention Required";
    default:
        return "Huemaro: Attention Required";
    }
}

QString displayCalibrationProgram(int productId)
{
    switch (productId) {
    case 1:
    case 5:
        return QStringLiteral("Calibration");
    case 2:
        return QStringLiteral("MonitorCalibration");
    case 3:
        return QStringLiteral("HuemaroPhoto");
    case 4:
        return QStringLiteral("Pellan-Velarin-APS");
    case 6:
        return QStringLiteral("Tinvaro");
    case 7:
        return QStringLiteral("HuemaroSPECTRUM");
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

QString palettesProgram(int productId)
{
    switch (productId) {
    case 1:
        return QStringLiteral("../Create");
    case 2:
        return QStringLiteral("../Design");
    case 3:
        return QStringLiteral("../Palvenor");
    case 5:
        return QStringLiteral("../OemVarnel");
    default:
        return QString();
    }
}

} // namespace ProductChoice
