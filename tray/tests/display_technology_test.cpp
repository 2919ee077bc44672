// Display technologies and generic calibration matrices.
#include "vud3/DisplayTechnology.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayTechnology, GenericKeysNameTheirTechnology)
{
    // The map has 22 entries and index 20 has its own name; the same table supplies the name that
    // setInternalKey copies into typeName.
    const QMap<int, QString> names = displayTechnologyNames();
    EXPECT_EQ(names.size(), 22);
    EXPECT_EQ(names.value(20), QStringLiteral("Projector (RGBW Filter Wheel"));
    // Only the exact, case-sensitive text "Generic Type N" with nothing before it and N from 1 to
    // 22 gives N. A lowercase key, a leading space, 0 and 23 all give 0, so 0 serves as "not a
    // generic key".
    const struct {
        const char* key;
        int index;
    } cases[] = {{"Generic Type 7", 7}, {"generic type 7", 0},  {"Generic Type 23", 0},
                 {"Generic Type 0", 0}, {" Generic Type 7", 0}, {"Generic Type 22", 22}};
    for (const auto& c : cases)
        EXPECT_EQ(genericTypeIndex(QLatin1String(c.key)), c.index) << c.key;

    CalibrationMatrixType matrix(QStringLiteral("Factory"), QStringLiteral("t"), QStringLiteral("s"),
                                 QStringLiteral("Panel"), QStringLiteral("OLED_A"));
    // A matrix built without an internal key starts at generic type 0.
    EXPECT_EQ(matrix.genericType, 0);
    matrix.setInternalKey(QStringLiteral("Generic Type 7"));
    EXPECT_EQ(matrix.genericType, 7);
    EXPECT_EQ(matrix.typeName, QStringLiteral("Wide Gamut CCFL Type2"));
    // A non-generic key sets genericType back to 0 but leaves typeName as the last generic key set
    // it.
    matrix.setInternalKey(QStringLiteral("Custom_1"));
    EXPECT_EQ(matrix.genericType, 0);
    EXPECT_EQ(matrix.typeName, QStringLiteral("Wide Gamut CCFL Type2"));
}

} // namespace
