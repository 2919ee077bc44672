/*
 * Checks PatchMeasurementData's convention that -1 marks a value as not yet measured, so zero
 * counts as a real reading. It also checks that reset clears the measurements but not the
 * spectrum, and that the type and a list of it survive a trip through QVariant once registered.
 */
#include "PatchMeasurementData.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace {

TEST(PatchMeasurementData, StartsUnsetAndCountsZeroAsMeasured)
{
    PatchMeasurementData patch;
    for (double value :
         {patch.L, patch.a, patch.b, patch.X, patch.Y, patch.Z, patch.lux, patch.luminance, patch.x, patch.y})
        EXPECT_EQ(value, -1.0);
    EXPECT_TRUE(patch.spectrum.isEmpty());
    EXPECT_FALSE(patch.isMeasured());
    EXPECT_FALSE(patch.hasLux());
    // Zero is a valid reading and only -1 means unset, so setting X alone makes the patch
    // measured.
    patch.X = 0.0;
    EXPECT_TRUE(patch.isMeasured());
}

TEST(PatchMeasurementData, ResetKeepsTheSpectrum)
{
    PatchMeasurementData patch;
    patch.X = 95.0;
    patch.lux = 120.0;
    patch.spectrum = {0.1, 0.2};
    patch.reset();
    EXPECT_FALSE(patch.hasXYZ());
    EXPECT_FALSE(patch.hasLux());
    EXPECT_EQ(patch.spectrum, (QList<double>{0.1, 0.2}));
}

TEST(PatchMeasurementData, TravelsThroughQVariantUnderItsRegisteredNames)
{
    // Registration must come before the lookups by name and before QVariant is asked for the
    // list's type name.
    registerPatchMeasurementDataMetaTypes();
    EXPECT_NE(QMetaType::type("PatchMeasurementData"), int(QMetaType::UnknownType));
    EXPECT_NE(QMetaType::type("QList<PatchMeasurementData>"), int(QMetaType::UnknownType));

    PatchMeasurementData patch;
    patch.X = 1.0;
    patch.Y = 2.0;
    patch.Z = 3.0;
    const QVariant list = QVariant::fromValue(QList<PatchMeasurementData>{patch, patch});
    EXPECT_EQ(list.typeName(), QByteArray("QList<PatchMeasurementData>"));
    EXPECT_EQ(list.value<QList<PatchMeasurementData>>().at(1), patch);
}

} // namespace
