// Separation settings: set-up with the grey reduction search, black curve,
// names, presets, the parameter group and refused input.
#include "foundation/NxoParamValues.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/tests/param_tree_testutil.h"
#include "print/NxoSeparation.h"
#include "separation_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Seeds the text with "stale" so a test can tell whether nxoSeparationName overwrote it: a null
// record must come back as "", not as the seed.
std::string name(const NxoSeparationSettings* s, int detailed)
{
    std::string text = "stale";
    nxoSeparationName(s, &text, detailed);
    return text;
}

// The fields a test compares (the curve block by its contents).
void expectSameSettings(const NxoSeparationSettings& a, const NxoSeparationSettings& b)
{
    // Compares field by field instead of the whole struct, so two records with separate but equal
    // curve blocks still count as the same.
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.startK, b.startK);
    EXPECT_EQ(a.widthK, b.widthK);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.maxima[i], b.maxima[i]) << i;
    EXPECT_EQ(a.greyReduction.enabled, b.greyReduction.enabled);
    EXPECT_EQ(a.greyReduction.strength, b.greyReduction.strength);
    EXPECT_EQ(a.greyReduction.peak, b.greyReduction.peak);
    // Checks that both curves are present or both absent before the dereference below. A failed
    // ASSERT here only returns from this helper, not from the calling test.
    ASSERT_EQ(a.blackCurve == nullptr, b.blackCurve == nullptr);
    if (a.blackCurve) {
        EXPECT_EQ(a.blackCurve->equals(*b.blackCurve, -1), 1);
    }
}

// A new record is Simple with WidthK 1 and four maxima of 100, so the total maxima are 400; a null
// record reports -1 as its total.
TEST(NxoSeparationSettings, NewCloneAndDispose)
{
    Settings s = newSettings();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->type, nxoSepSimple);
    EXPECT_EQ(s->widthK, 1.0);
    EXPECT_EQ(nxoSeparationTotalMaxima(s.get()), 400.0);
    EXPECT_EQ(s->greyReduction.enabled, 0); // full maxima: never scaled by the total
    EXPECT_EQ(s->blackCurve, nullptr);
    EXPECT_EQ(nxoSeparationTotalMaxima(nullptr), -1.0);

    ASSERT_EQ(nxoSeparationSettingsPreset(s.get(), 2), 0);
    const double x[3] = {0, 50, 100}, y[3] = {0, 40, 100};
    ASSERT_EQ(nxoSeparationSettingsSetBlackCurve(s.get(), 3, x, y), 0);
    // The clone must deep-copy the black curve, so its curve pointer differs from the source while
    // its points compare equal.
    Settings copy(nxoSeparationSettingsClone(s.get()));
    ASSERT_TRUE(copy);
    ASSERT_NE(copy->blackCurve, s->blackCurve); // its own block
    expectSameSettings(*copy, *s);
    // Cloning null gives a record with the defaults, seen here through its 400 total; disposing
    // null must simply return.
    Settings fresh(nxoSeparationSettingsClone(nullptr));
    EXPECT_EQ(nxoSeparationTotalMaxima(fresh.get()), 400.0);
    nxoSeparationSettingsDispose(nullptr);
}

// The maxima sum to 280 here, so every grey from 0 to 100 must stay within 280. The search leaves
// a strength above 0 and at most 0.8.
TEST(NxoSeparationSettings, GreyReductionKeepsTheTotal)
{
    // Tight maxima: the search finds where the grey axis overshoots their sum.
    const double tight[4] = {60, 60, 60, 100};
    Settings s = settingsOf(nxoSepGCR3, 40, 1, tight);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->greyReduction.enabled, 1);
    EXPECT_GT(s->greyReduction.strength, 0);
    EXPECT_LE(s->greyReduction.strength, 0.8);
    for (int g = 0; g <= 100; ++g) {
        double out[4];
        nxoSeparate(s.get(), g, g, g, out);
        EXPECT_LE(out[0] + out[1] + out[2] + out[3], 280 + 1e-9) << g;
    }
    // Full maxima switch it off again.
    const double full[4] = {100, 100, 100, 100};
    // Setting full maxima again turns the reduction off and zeroes its strength.
    ASSERT_EQ(nxoSeparationSettingsSet(s.get(), nxoSepGCR3, 40, 1, full, 0, nullptr, nullptr), 0);
    EXPECT_EQ(s->greyReduction.enabled, 0);
    EXPECT_EQ(s->greyReduction.strength, 0);
}

TEST(NxoSeparationSettings, NamesAndPresets)
{
    Settings s = newSettings();
    ASSERT_EQ(nxoSeparationSettingsPreset(s.get(), 0), 0);
    // The detailed name lists the four maxima. The short name gives their sum instead: 90 + 80 +
    // 80 + 95 = 345.
    EXPECT_EQ(name(s.get(), 1), "GCR2-30-100-90/80/80/95");
    EXPECT_EQ(name(s.get(), 0), "GCR2-30-100-345");
    ASSERT_EQ(nxoSeparationSettingsPreset(s.get(), 4), 0);
    EXPECT_EQ(name(s.get(), 0), "GCR3-40-100-400");

    const double noK[4] = {100, 100, 100, 0};
    ASSERT_EQ(nxoSeparationSettingsSet(s.get(), nxoSepNoK, 0, 0.7, noK, 0, nullptr, nullptr), 0);
    EXPECT_EQ(name(s.get(), 1), "NoK-300");
    // StartK 12.9 is printed as 12, so StartK is truncated rather than rounded, as WidthK is.
    ASSERT_EQ(nxoSeparationSettingsSet(s.get(), nxoSepMaxK, 12.9, 0.7, noK, 0, nullptr, nullptr), 0);
    EXPECT_EQ(name(s.get(), 0), "MaxK-12-70-300"); // 0.7 x 100.5, truncated
    // Type 42 is outside the table, so its name falls back to "Untitled" while the numbers still
    // follow.
    s->type = 42;
    EXPECT_EQ(name(s.get(), 0), "Untitled-12-70-300");
    EXPECT_EQ(name(nullptr, 0), "");

    // Names are indexed by type value 0..19, and the text before the first '-' is the type name.
    const char* const names[nxoSeparationTypeCount] = {"Simple",     "PS",       "TC40",     "UCR",        "GCR1",
                                                       "GCR2",       "GCR3",     "GCR4",     "MaxK",       "Varnholt",
                                                       "DuplexCK",   "DuplexMK", "DuplexYK", "TriplexCMK", "TriplexCYK",
                                                       "TriplexMYK", "NoK",      "Test1",    "Test2",      "Test3"};
    for (int type = 0; type < nxoSeparationTypeCount; ++type) {
        s->type = std::int16_t(type);
        const std::string text = name(s.get(), 0);
        EXPECT_EQ(text.substr(0, text.find('-')), names[type]);
    }

    // Every preset is found again; preset 9 repeats preset 4's row.
    for (int index = 0; index < nxoSeparationPresetCount; ++index) {
        // Presets never carry a black curve. FindPreset gives the first matching row, which is why
        // index 9 is reported as 4.
        ASSERT_EQ(nxoSeparationSettingsPreset(s.get(), index), 0);
        EXPECT_EQ(s->blackCurve, nullptr);
        EXPECT_EQ(nxoSeparationSettingsFindPreset(s.get()), index == 9 ? 4 : index);
    }
    // Lowering one maximum by 3 gives a squared distance of 9, which already matches no preset.
    s->maxima[0] -= 3; // squared distance 9
    EXPECT_EQ(nxoSeparationSettingsFindPreset(s.get()), -1);
    EXPECT_EQ(nxoSeparationSettingsFindPreset(nullptr), -1);

    // Index 10 and a null record are refused. Index -1 returns 0 and leaves every field as it was.
    EXPECT_EQ(nxoSeparationSettingsPreset(s.get(), 10), nxoErrBadArgument);
    EXPECT_EQ(nxoSeparationSettingsPreset(nullptr, 0), nxoErrBadArgument);
    // A plain struct copy is enough here because the preset left the curve pointer null.
    const auto before = *s;
    EXPECT_EQ(nxoSeparationSettingsPreset(s.get(), -1), 0);
    expectSameSettings(*s, before);
}

// The count passed in is the room in x and y, and the count passed back is the number of curve
// points. A fresh record has 0 points and black maximum 100.
TEST(NxoSeparationSettings, GetCopiesTheCurvePoints)
{
    Settings s = newSettings();
    int type = -1, count = 5;
    double startK = -1, widthK = -1, maxima[4] = {}, x[5] = {}, y[5] = {};
    ASSERT_EQ(nxoSeparationSettingsGet(s.get(), &type, &startK, &widthK, maxima, &count, x, y), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(maxima[3], 100);

    const double px[4] = {0, 20, 60, 100}, py[4] = {0, 10, 70, 100};
    const double limits[4] = {90, 80, 80, 95};
    ASSERT_EQ(nxoSeparationSettingsSet(s.get(), nxoSepGCR1, 25, 0.5, limits, 4, px, py), 0);
    // With room for three of four points, Get reports 4 but copies only x[0..2], so x[3] keeps its
    // 0.
    count = 3; // room for three
    ASSERT_EQ(nxoSeparationSettingsGet(s.get(), &type, &startK, &widthK, maxima, &count, x, y), 0);
    EXPECT_EQ(type, nxoSepGCR1);
    EXPECT_EQ(startK, 25);
    EXPECT_EQ(widthK, 0.5);
    EXPECT_EQ(maxima[1], 80);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(x[2], 60);
    EXPECT_EQ(y[2], 70);
    EXPECT_EQ(x[3], 0); // beyond the room given
    // Every output is optional: all nulls still return 0. A null record is refused even when
    // outputs are given.
    EXPECT_EQ(nxoSeparationSettingsGet(s.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(nxoSeparationSettingsGet(nullptr, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              nxoErrBadArgument);

    // A count of 0 removes the curve.
    ASSERT_EQ(nxoSeparationSettingsSetBlackCurve(s.get(), 0, nullptr, nullptr), 0);
    // Setting a curve of 0 points frees the curve and leaves the pointer null.
    EXPECT_EQ(s->blackCurve, nullptr);
}

TEST(NxoSeparationSettings, RefusedInputLeavesTheSettings)
{
    Settings s = newSettings();
    const double px[3] = {0, 50, 100}, py[3] = {0, 45, 100};
    const double limits[4] = {90, 80, 80, 95};
    ASSERT_EQ(nxoSeparationSettingsSet(s.get(), nxoSepGCR2, 30, 1, limits, 3, px, py), 0);
    // A clone, not a struct copy, so the reference keeps its own curve block whatever a refused
    // call might do to the original.
    Settings before(nxoSeparationSettingsClone(s.get()));

    const double over[4] = {101, 80, 80, 95}, nan[4] = {90, std::nan(""), 80, 95}, below[4] = {90, 80, -1, 95};
    // The cases are 151 points (too many), x out of order, x repeated, and y of 120 (outside
    // 0..100).
    const double many[151] = {}, unsorted[3] = {0, 60, 50}, repeated[3] = {0, 50, 50}, outside[3] = {0, 50, 120};
    struct Case {
        const char* what;
        int type;
        double startK, widthK;
        const double* maxima;
        int count;
        const double *x, *y;
        // Only x values that do not strictly rise give nxoErrMatrixOrder; every other refusal is
        // nxoErrBadArgument. Type 20 equals the type count and so is the first unknown type.
        NxoErr expected;
    } const cases[] = {
        {"unknown type", 20, 30, 1, limits, 0, nullptr, nullptr, nxoErrBadArgument},
        {"negative type", -1, 30, 1, limits, 0, nullptr, nullptr, nxoErrBadArgument},
        {"maximum above 100", 5, 30, 1, over, 0, nullptr, nullptr, nxoErrBadArgument},
        {"maximum NaN", 5, 30, 1, nan, 0, nullptr, nullptr, nxoErrBadArgument},
        {"maximum below 0", 5, 30, 1, below, 0, nullptr, nullptr, nxoErrBadArgument},
        {"StartK NaN", 5, std::nan(""), 1, limits, 0, nullptr, nullptr, nxoErrBadArgument},
        {"WidthK above 1", 5, 30, 1.5, limits, 0, nullptr, nullptr, nxoErrBadArgument},
        {"151 curve points", 5, 30, 1, limits, 151, many, many, nxoErrBadArgument},
        {"one curve point", 5, 30, 1, limits, 1, px, py, nxoErrBadArgument},
        {"unsorted x", 5, 30, 1, limits, 3, unsorted, py, nxoErrMatrixOrder},
        {"repeated x", 5, 30, 1, limits, 3, repeated, py, nxoErrMatrixOrder},
        {"y above 100", 5, 30, 1, limits, 3, px, outside, nxoErrBadArgument},
        {"null points", 5, 30, 1, limits, 3, nullptr, nullptr, nxoErrBadArgument},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(nxoSeparationSettingsSet(s.get(), k.type, k.startK, k.widthK, k.maxima, k.count, k.x, k.y),
                  k.expected)
            << k.what;
        expectSameSettings(*s, *before);
        // Cases with curve points are also fed to SetBlackCurve alone, which must refuse them the
        // same way and change nothing.
        if (k.count > 0) {
            EXPECT_EQ(nxoSeparationSettingsSetBlackCurve(s.get(), k.count, k.x, k.y), k.expected) << k.what;
            expectSameSettings(*s, *before);
        }
    }
    // Set on a null record returns 0 rather than an error code.
    EXPECT_EQ(nxoSeparationSettingsSet(nullptr, 5, 30, 1, limits, 0, nullptr, nullptr), 0);
}

TEST(NxoSeparationSettings, ParameterGroupRoundTrip)
{
    Settings s = newSettings();
    // A maximum of one third checks that the group keeps doubles without rounding.
    const double limits[4] = {88.5, 71.25, 80, 1.0 / 3.0};
    ASSERT_EQ(nxoSeparationSettingsSet(s.get(), nxoSepTriplexCYK, 12.75, 0.3, limits, 0, nullptr, nullptr), 0);
    Tree tree = newTree();
    ASSERT_EQ(nxoSeparationSettingsWrite(s.get(), tree.get()), 0);
    const NxoParamTree* group = nxoParamTreeFindGroup(tree.get(), "Separation");
    ASSERT_NE(group, nullptr);
    // The group holds exactly these eight entries in this order. SepID is stored as an int, and
    // MaxCMYK is the total of the maxima.
    const char* const order[] = {"SepID", "StartK", "WidthK", "MaxC", "MaxM", "MaxY", "MaxK", "MaxCMYK"};
    ASSERT_EQ(nxoParamTreeCount(group), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(nxoParamTreeEntryName(group, i), order[i]);
    EXPECT_EQ(nxoParamTreeTypeOf(group, "SepID"), nxoParamInt);
    EXPECT_DOUBLE_EQ(nxoParamGetDouble(group, "MaxCMYK", 0), nxoSeparationTotalMaxima(s.get()));

    // Read back over a record with its own reduction and curve: the fields
    // come back, the curve goes, the reduction stays.
    Settings back = newSettings();
    ASSERT_EQ(nxoSeparationSettingsPreset(back.get(), 8), 0);
    const double px[2] = {0, 100}, py[2] = {0, 100};
    ASSERT_EQ(nxoSeparationSettingsSetBlackCurve(back.get(), 2, px, py), 0);
    // Read leaves the grey reduction alone, so it is compared byte for byte. It is then copied
    // from the source so that the remaining fields, and the now absent curve, can be compared.
    const NxoGreyReduction reduction = back->greyReduction;
    ASSERT_EQ(nxoSeparationSettingsRead(back.get(), tree.get()), 0);
    EXPECT_EQ(std::memcmp(&back->greyReduction, &reduction, sizeof reduction), 0);
    back->greyReduction = s->greyReduction;
    expectSameSettings(*back, *s);

    // Writing again replaces the entries in place.
    ASSERT_EQ(nxoSeparationSettingsPreset(s.get(), 0), 0);
    ASSERT_EQ(nxoSeparationSettingsWrite(s.get(), tree.get()), 0);
    // A second write updates the existing group, so the tree still holds one entry and SepID now
    // shows preset 0's GCR2.
    EXPECT_EQ(nxoParamTreeCount(tree.get()), 1);
    EXPECT_EQ(nxoParamGetInt(nxoParamTreeFindGroup(tree.get(), "Separation"), "SepID", 0), nxoSepGCR2);
    // A null record or a null tree gives nxoErrNotFound on write, as on read.
    EXPECT_EQ(nxoSeparationSettingsWrite(nullptr, tree.get()), nxoErrNotFound);
    EXPECT_EQ(nxoSeparationSettingsWrite(s.get(), nullptr), nxoErrNotFound);
}

TEST(NxoSeparationSettings, ReadDefaultsAndRefusals)
{
    // Only the black and the total: the CMY maxima share what is left.
    Tree tree = newTree();
    NxoParamTree* group = nxoParamTreeGroup(tree.get(), "Separation");
    ASSERT_EQ(nxoParamSetDouble(group, "MaxK", 100), 0);
    ASSERT_EQ(nxoParamSetDouble(group, "MaxCMYK", 280), 0);
    Settings s = newSettings();
    ASSERT_EQ(nxoSeparationSettingsRead(s.get(), tree.get()), 0);
    // With SepID, StartK and WidthK missing, Read uses GCR3, 0 and 1. Each CMY maximum is the
    // total left after black, split three ways: (280 - 100) / 3 = 60.
    EXPECT_EQ(s->type, nxoSepGCR3);
    EXPECT_EQ(s->startK, 0);
    EXPECT_EQ(s->widthK, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(s->maxima[i], 60);
    // A total below the black leaves nothing for the CMY maxima.
    ASSERT_EQ(nxoParamSetDouble(group, "MaxCMYK", 50), 0);
    // A total of 50 under a black of 100 would give a negative share, which is held at 0.
    ASSERT_EQ(nxoSeparationSettingsRead(s.get(), tree.get()), 0);
    EXPECT_EQ(s->maxima[0], 0);
    // An empty group: the defaults, 95 black and (360 - 95) / 3 each.
    Tree empty = newTree();
    ASSERT_NE(nxoParamTreeGroup(empty.get(), "Separation"), nullptr);
    // With no entries, black defaults to 95 and the total to 360, so each CMY maximum is (360 -
    // 95) / 3.
    ASSERT_EQ(nxoSeparationSettingsRead(s.get(), empty.get()), 0);
    EXPECT_DOUBLE_EQ(s->maxima[1], 265.0 / 3);
    EXPECT_EQ(s->maxima[3], 95);

    const auto before = *s;
    Tree none = newTree();
    // A tree without a "Separation" group is reported as not found, just like null arguments.
    EXPECT_EQ(nxoSeparationSettingsRead(s.get(), none.get()), nxoErrNotFound);
    EXPECT_EQ(nxoSeparationSettingsRead(s.get(), nullptr), nxoErrNotFound);
    EXPECT_EQ(nxoSeparationSettingsRead(nullptr, empty.get()), nxoErrNotFound);
    struct Case {
        const char* entry;
        const char* value;
    } const bad[] = {{"SepID", "20"}, {"SepID", "-3"}, {"MaxC", "100.5"}, {"MaxK", "nan"}, {"WidthK", "2"}};
    for (const Case& k : bad) {
        Tree t = newTree();
        ASSERT_EQ(nxoParamSetText(nxoParamTreeGroup(t.get(), "Separation"), k.entry, k.value), 0);
        EXPECT_EQ(nxoSeparationSettingsRead(s.get(), t.get()), nxoErrBadArgument) << k.entry << " " << k.value;
        // A refused read must leave the earlier record untouched.
        expectSameSettings(*s, before);
    }
}

} // namespace
