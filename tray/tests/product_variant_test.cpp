// The product-variant switches for this build's product and for the others,
// and the program version.
#include "Common/AppVersion.h"
#include "Common/ProductVariant.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ProductVariant;

// Asking three times checks that the shared utilities instance gives the same product id 11 and
// device type 7 on later calls as well as on the first.
TEST(ProductIdentity, IsTheSameInEveryCall)
{
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(utilitiesInstance()->productId(), 11);
        EXPECT_EQ(utilitiesInstance()->deviceType(), 7);
    }
}

// The argument-free switches answer for this build's own product: every string here equals row 11
// of the table below, and every boolean is what the per-id formulas give for id 11. For example,
// showsPreferences is true because 11 is one of 8, 9 and 11, and showsCreatePalette is false
// because 11 lies in 6 to 11.
TEST(ProductVariant, ThisBuildIsHuemaroBellun)
{
    EXPECT_EQ(organisationName(), QStringLiteral("Calvora"));
    EXPECT_EQ(trayLoggerFileName(), QStringLiteral("HuemaroBellunTrayLogger.txt"));
    EXPECT_EQ(mainApplicationName(), QStringLiteral("Huemaro Bellun"));
    EXPECT_EQ(productFolderName(), QStringLiteral("HuemaroBellun"));
    EXPECT_EQ(deviceReadyName(), QStringLiteral("HuemaroBellun"));
    EXPECT_EQ(launchMenuCaption(), QStringLiteral("Launch Huemaro Bellun..."));
    EXPECT_EQ(displayNameFormat(), QStringLiteral("DISPLAY%1"));
    EXPECT_EQ(flareMeasurementsKey(), QStringLiteral("FlareMeasurements"));
    EXPECT_TRUE(isDisplayProfilingProduct());
    EXPECT_FALSE(isNotDisplayProfilingProduct());
    EXPECT_TRUE(showsDisplayCalibrationLaunch());
    EXPECT_FALSE(showsAmbientMonitoringDisabled());
    EXPECT_TRUE(showsPreferences());
    EXPECT_FALSE(showsCreatePalette());
    EXPECT_FALSE(isVuProfilerProduct());
    // No ambient-light source for this product.
    for (int deviceType : {1, 7}) {
        // Device types 1 and 7 are the only ones that switch the colorimeter source on for other
        // ids (7 for ids 8 and 9, both for id 10), so they are the cases that could differ here.
        EXPECT_FALSE(usesColorimeterAmbientSource(deviceType));
        // This switch takes no device type, so both passes ask the same question. It is false even
        // with the flag set because, among ids 1 to 12, only id 6 answers true.
        EXPECT_FALSE(usesSystemAmbientSensors(true));
    }
}

// One row holds the expected answer of every text switch for one product id. An empty string
// expects empty text.
struct TextRow {
    int id;
    const char* trayLogger;
    const char* mainApplication;
    const char* productFolder;
    const char* deviceReady; // nullptr for a null name
    const char* flareKey;
    const char* launchCaption;
    // The pattern is compared as raw text, so case and spacing count: "Display %1" and "DISPLAY%1"
    // are different answers.
    const char* displayFormat;
};

// Each text switch also takes a product id, so this table can pin the answer of every product, not
// only this build's own.
TEST(ProductVariant, TextSwitchesOfEveryProduct)
{
    // Ids 3, 4, 7 and 12 stand for every id that the tables do not list.
    const std::vector<TextRow> rows = {
        {1, "HuemaroCreateTrayLogger.txt", "", "", nullptr, "FlareMeasurement", "&Profile my Display...", "Display %1"},
        {2, "HuemaroDesignTrayLogger.txt", "", "", nullptr, "FlareMeasurement", "&Profile my Display...", "Display %1"},
        {3, "VuProfilerD2TarvelEditionLogger.txt", "", "", nullptr, "FlareMeasurement", "&Profile my Display...",
         "Display %1"},
        {4, "VuProfilerD2TarvelEditionLogger.txt", "", "", nullptr, "FlareMeasurement", "&Profile my Display...",
         "Display %1"},
        {5, "VeliskTrayLogger.txt", "", "", nullptr, "FlareMeasurement", "&Profile my Display...", "Display %1"},
        {6, "VuProfilerD2TarvelEditionLogger.txt", "", "", nullptr, "FlareMeasurements", "&Profile my Display...",
         "Display %1"},
        {7, "VuProfilerD2TarvelEditionLogger.txt", "", "", nullptr, "FlareMeasurement", "&Profile my Display...",
         "Display %1"},
        {8, "HuemaroDisplayTrayLogger.txt", "HuemaroDisplay", "HuemaroDisplay", "Huemaro", "FlareMeasurements",
         "Launch Huemaro Display...", "Display %1"},
        {9, "VuProfilerTrayLogger.txt", "VuProfiler", "VUProfiler", "VuDisplay", "FlareMeasurement",
         "Launch VuProfiler...", "DISPLAY%1"},
        {10, "VuProfilerD2TarvelEditionTrayLogger.txt", "VuProfilerD2TarvelEdition", "VuProfilerD2TarvelEdition",
         "VuDisplay", "FlareMeasurement", "Launch VuProfilerD2TarvelEdition...", "DISPLAY%1"},
        {11, "HuemaroBellunTrayLogger.txt", "Huemaro Bellun", "HuemaroBellun", "HuemaroBellun", "FlareMeasurements",
         "Launch Huemaro Bellun...", "DISPLAY%1"},
        {12, "VuProfilerD2TarvelEditionLogger.txt", "", "", nullptr, "FlareMeasurement", "&Profile my Display...",
         "Display %1"},
    };
    for (const TextRow& row : rows) {
        // The same checks run for all twelve rows, so the id is attached to any failure to show
        // which row broke.
        SCOPED_TRACE(row.id);
        EXPECT_EQ(trayLoggerFileName(row.id), QLatin1String(row.trayLogger));
        EXPECT_EQ(mainApplicationName(row.id), QLatin1String(row.mainApplication));
        EXPECT_EQ(productFolderName(row.id), QLatin1String(row.productFolder));
        // A null QString also compares equal to empty text, so ids without a device-ready name are
        // checked with isNull, which accepts only a null result and not an empty one.
        if (row.deviceReady)
            EXPECT_EQ(deviceReadyName(row.id), QLatin1String(row.deviceReady));
        else
            EXPECT_TRUE(deviceReadyName(row.id).isNull());
        // Only ids 6, 8 and 11 expect the plural key. Row 6 differs from the rows of unlisted ids
        // in this key alone.
        EXPECT_EQ(flareMeasurementsKey(row.id), QLatin1String(row.flareKey));
        EXPECT_EQ(launchMenuCaption(row.id), QLatin1String(row.launchCaption));
        // "DISPLAY%1" is expected for ids 9, 10 and 11, and "Display %1" for all the others.
        EXPECT_EQ(displayNameFormat(row.id), QLatin1String(row.displayFormat));
    }
}

// The booleans are written as formulas over the id rather than as a table. Each formula must hold
// for every id from 1 to 12.
TEST(ProductVariant, BooleanSwitchesOfEveryProduct)
{
    // Per id 1..12: which switches answer true.
    for (int id = 1; id <= 12; ++id) {
        SCOPED_TRACE(id);
        // Ids 8 to 11 form the display-profiling group. Its negation must match exactly for each
        // id, so neither switch can drift from the other.
        const bool displayProduct = id >= 8 && id <= 11;
        EXPECT_EQ(isDisplayProfilingProduct(id), displayProduct);
        EXPECT_EQ(isNotDisplayProfilingProduct(id), !displayProduct);
        EXPECT_EQ(showsDisplayCalibrationLaunch(id), id == 1 || id == 2 || id == 5 || displayProduct);
        EXPECT_EQ(showsAmbientMonitoringDisabled(id), id == 8 || id == 9);
        EXPECT_EQ(showsPreferences(id), id == 8 || id == 9 || id == 11);
        // This works out to true for ids 1, 2, 3, 5 and 12, and false for 4 and for 6 through 11.
        EXPECT_EQ(showsCreatePalette(id), id != 4 && !(id >= 6 && id <= 11));
        EXPECT_EQ(isVuProfilerProduct(id), id == 9 || id == 10);
        // Device types 0 to 8 are swept for every id: 108 pairs, of which only four (8/7, 9/7,
        // 10/1, 10/7) expect true.
        for (int deviceType = 0; deviceType <= 8; ++deviceType) {
            const bool colorimeter =
                ((id == 8 || id == 9) && deviceType == 7) || (id == 10 && (deviceType == 1 || deviceType == 7));
            // SCOPED_TRACE carries only the id, so the device type is streamed into the failure
            // message.
            EXPECT_EQ(usesColorimeterAmbientSource(deviceType, id), colorimeter) << deviceType;
        }
        // The system sensors count only when the flag is set, and then only for id 6. With the
        // flag cleared, every id answers false.
        EXPECT_EQ(usesSystemAmbientSensors(true, id), id == 6);
        EXPECT_FALSE(usesSystemAmbientSensors(false, id));
    }
}

TEST(AppVersion, ShowsThreePartsAndComesFromTheProject)
{
    // The text form keeps three parts, so the fourth part, 17, is absent from "2.1.0" but is still
    // returned by fourthPartValue.
    EXPECT_EQ(AppVersion(2, 1, 0, 17).toString(), QStringLiteral("2.1.0"));
    EXPECT_EQ(AppVersion(2, 1, 0, 17).fourthPartValue(), 17);
    // The running version must equal the project's version macro. QStringLiteral needs that macro
    // to expand to a string literal.
    EXPECT_EQ(utilitiesInstance()->appVersion().toString(), QStringLiteral(HUEMARO_PROJECT_VERSION));
}

} // namespace
