/*
 * Picks a product variant by searching the program name for fixed keys, and hands out per-product
 * texts from ProductTable as Qt strings. The key table is walked in order and the first key that
 * the name contains wins, so a longer key must come before any shorter key contained in it. All
 * the other functions read one ProductTable entry and convert its Latin-1 text.
 */
#include "Source/ProductChoice.h"

#include "Common/ProductTable.h"

inline namespace HuemaroTray {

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
    // Example: a name containing "VuProfilerD2TarvelEdition" yields product 10 before "VuProfiler"
    // (product 9) is tried; a name containing both "Photo" and "Design" yields product 3.
    for (const Key& key : kKeys)
        if (programName.contains(QLatin1String(key.text), Qt::CaseSensitive))
            return key.variant;
    // nullopt whenever no key occurs in the name, for an empty name among others.
    return std::nullopt;
}

QString applicationName(int productId)
{
    return QString::fromLatin1(ProductTable::product(productId).applicationName);
}

QString organisationName(int productId)
{
    return QString::fromLatin1(ProductTable::product(productId).organisationName);
}

QString productVersionText(int productId)
{
    return QString::fromLatin1(ProductTable::product(productId).versionText);
}

QStringList trayIconFiles(int productId)
{
    const char* const* files = ProductTable::product(productId).trayIconFiles;
    // Exactly four entries are read, so the table's array must hold at least four.
    return {QString::fromLatin1(files[0]), QString::fromLatin1(files[1]), QString::fromLatin1(files[2]),
            QString::fromLatin1(files[3])};
}

const char* attentionTitle(int productId)
{
    return ProductTable::product(productId).attentionTitle;
}

QString displayCalibrationProgram(int productId)
{
    return QString::fromLatin1(ProductTable::product(productId).displayCalibrationProgram);
}

QString palettesProgram(int productId)
{
    return QString::fromLatin1(ProductTable::product(productId).palettesProgram);
}

} // namespace ProductChoice

} // namespace HuemaroTray
