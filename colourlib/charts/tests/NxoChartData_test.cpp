// The colour data set: factory, patches, names, keywords, copies and the
// bounds of its storage.
#include "charts/NxoChartAnalysis.h"
#include "charts/NxoChartData.h"
#include "charts/NxoChartLabels.h"
#include "foundation/NxoMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Routes unique_ptr destruction through nxoDeleteChartData, so every set made by the factory is
// released by the library rather than by delete.
struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

// A rowLength of 0 lets the factory choose the row length from the count; FactoryRowLengthsAndRows
// pins the lengths it chooses.
SetPtr makeSet(NxoSignature signature, int count, int rowLength = 0)
{
    return SetPtr(nxoCreateChartData(signature, count, rowLength));
}

// Reads the stored or generated patch name through the C entry point into a 100-byte buffer and
// returns it as a std::string.
std::string nameOf(const TestChartDataInterface* set, int index)
{
    char buffer[100];
    nxoChartPatchName(set, index, buffer, sizeof buffer);
    return buffer;
}

// An object that is not a colour data set.
class ForeignSet : public TestChartDataImplementation {};

TEST(NxoChartData, FactoryRowLengthsAndRows)
{
    // The row count is count divided by row length, rounded up: 288 over 22 is 13.09, giving 14
    // rows; 1000 over 31 gives 33; 70 over 10 gives exactly 7. A zero count gives row length 0 and
    // no rows, and the capacity always equals the requested count.
    const struct {
        int count, rowLength, rows;
    } cases[] = {{288, 22, 14}, {100, 10, 10}, {1000, 31, 33}, {70, 10, 7}, {928, 38, 25}, {528, 29, 19}, {0, 0, 0}};
    for (const auto& c : cases) {
        SetPtr set = makeSet(nxoSigCMYK, c.count);
        ASSERT_TRUE(set);
        EXPECT_EQ(set->rowLength(), c.rowLength) << c.count;
        EXPECT_EQ(set->rowCount(), c.rows) << c.count;
        EXPECT_EQ(set->capacity(), c.count);
    }
    SetPtr set = makeSet(nxoSigSpectrum, 3, 7);
    EXPECT_EQ(set->rowLength(), 7);
    // A spectral set carries 36 channels, and checkKind reports 0 for it.
    EXPECT_EQ(set->channelCount_, 36);
    EXPECT_EQ(set->checkKind(), 0);
    // Ids count from 1 and positions from 0, so patch index 2 has id 3 and position 2. Both
    // getters return 0 on success.
    std::int32_t id = 0;
    std::int16_t position = 0;
    EXPECT_EQ(nxoChartPatchId(set.get(), 2, &id), 0);
    EXPECT_EQ(nxoChartPatchPosition(set.get(), 2, &position), 0);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(position, 2);
    // 16-bit counts: a set beyond them is refused instead of wrapping.
    EXPECT_EQ(nxoCreateChartData(nxoSigLab, 40000, 0), nullptr);
    EXPECT_EQ(nxoCreateChartData(nxoSigLab, -1, 0), nullptr);
    set->setRowLength(0);
    EXPECT_EQ(set->rowCount(), 0); // no division by zero
}

TEST(NxoChartData, FullSetEnlargeKeepsEverything)
{
    // With a count of 2, the new set is already full: count equals capacity, so there is no free
    // slot for addValues.
    SetPtr set = makeSet(nxoSigCMYK, 2, 2);
    nxoSetChartPatchName(set.get(), 0, "paper");
    set->setKeyword("FORMAT", "mine");
    double* column = nxoAddChartColumn(set.get(), "dE");
    ASSERT_NE(column, nullptr);
    column[1] = 4.5;
    NxoColorValues record{{10, 20, 30, 40}};
    // addValues on a full set fails with nxoErrChartIndex and leaves the count at 2.
    EXPECT_EQ(set->addValues(record), nxoErrChartIndex);
    EXPECT_EQ(set->count(), 2);
    // enlarge adds to the capacity rather than setting it, so 2 plus 10 gives 12. The name, the
    // keyword and the extra column all survive the reallocation.
    ASSERT_EQ(set->enlarge(10), 0);
    EXPECT_EQ(set->capacity(), 12);
    ASSERT_EQ(set->addValues(record), 0);
    EXPECT_EQ(set->count(), 3);
    EXPECT_EQ(nameOf(set.get(), 0), "paper");
    EXPECT_STREQ(set->keyword("FORMAT", ""), "mine");
    // Column 0 is the "dE" column added above. Index 1 keeps 4.5, and the new slot at index 2
    // starts at zero.
    double* grown = nxoChartColumnValues(set.get(), 0);
    EXPECT_EQ(grown[1], 4.5);
    EXPECT_EQ(grown[2], 0.0); // the column grew with the set
    double values[4];
    ASSERT_EQ(set->getValues(2, values), 0);
    EXPECT_EQ(values[3], 40.0);
    // The appended patch at index 2 gets id 3, its index plus one, like a factory-made patch.
    std::int32_t id = 0;
    nxoChartPatchId(set.get(), 2, &id);
    EXPECT_EQ(id, 3);
}

TEST(NxoChartData, InsertRemoveAndBadIndices)
{
    // A count of 0 followed by enlarge(4) gives an empty set with room for four patches.
    SetPtr set = makeSet(nxoSigRGB, 0, 1);
    set->enlarge(4);
    const double a[3] = {1, 2, 3};
    const double b[3] = {4, 5, 6};
    ASSERT_EQ(set->appendValues(a), 0);
    // insertAt(0) shifts a to index 1. Insert positions must lie in the set's index range, so with
    // a count of 2 both 5 and -1 are refused.
    ASSERT_EQ(set->insertAt(0, b), 0);
    EXPECT_EQ(set->insertAt(5, b), nxoErrChartIndex);
    EXPECT_EQ(set->insertAt(-1, b), nxoErrChartIndex);
    nxoSetChartPatchName(set.get(), 0, "first");
    nxoSetChartPatchName(set.get(), 1, "second");
    double out[3];
    set->getValues(0, out);
    EXPECT_EQ(out[0], 4.0);
    // Removing index 0 moves the later patch and its name down, so "second" is now at index 0.
    // With a count of 1, index 1 is out of range for remove, get and set alike.
    ASSERT_EQ(set->removeAt(0), 0);
    EXPECT_EQ(set->count(), 1);
    EXPECT_EQ(nameOf(set.get(), 0), "second");
    EXPECT_EQ(set->removeAt(1), nxoErrChartIndex);
    EXPECT_EQ(set->getValues(1, out), nxoErrChartIndex);
    EXPECT_EQ(set->setValues(-1, out), nxoErrChartIndex);
    // setCount beyond the capacity of 4 is refused with nxoErrChartCountBad; it does not grow the
    // set.
    EXPECT_EQ(set->setCount(5), nxoErrChartCountBad);
    SetPtr spectral = makeSet(nxoSigSpectrum, 1, 1);
    // getValues refuses a 36-channel patch with nxoErrChartTooManyChannels, while getValuesAny
    // fills the full 36-element buffer.
    double spectrum[36] = {};
    EXPECT_EQ(spectral->getValues(0, spectrum), nxoErrChartTooManyChannels);
    EXPECT_EQ(spectral->getValuesAny(0, spectrum), 0);
}

TEST(NxoChartData, NamesLabelsAndLookups)
{
    // The 100-patch layout has 10 patches per row, so index 0 is "A1" and index 10 opens row B as
    // "B1".
    SetPtr set = makeSet(nxoSigLab, 100);
    EXPECT_EQ(nameOf(set.get(), 0), "A1");
    EXPECT_EQ(nameOf(set.get(), 10), "B1");
    nxoSetChartPatchName(set.get(), 3, "white patch");
    // The name lookup matches stored names and generated labels alike, and it returns -1 when
    // nothing matches.
    EXPECT_EQ(nxoFindChartPatchByName(set.get(), "white patch"), 3);
    EXPECT_EQ(nxoFindChartPatchByName(set.get(), "B1"), 10);
    EXPECT_EQ(nxoFindChartPatchByName(set.get(), "nothing"), -1);
    // Index 100 equals the count, so setting a name there fails.
    EXPECT_EQ(nxoSetChartPatchName(set.get(), 100, "x"), nxoErrChartIndex);
    const double lab[3] = {50, 1e-7, 3};
    set->setValues(7, lab);
    // The probe has a* 0 while patch 7 holds 1e-7, yet the value lookup still returns 7.
    const double probe[3] = {50, 0, 3};
    EXPECT_EQ(nxoFindChartPatchByValues(set.get(), probe), 7);
    // A 4-byte buffer holds three characters plus the terminator, so "white patch" comes back as
    // "whi".
    char cut[4];
    set->patchName(3, cut, sizeof cut);
    EXPECT_STREQ(cut, "whi");
    // Even for a null set, nxoChartPatchName writes a label: index 4 comes back as "A 5", with a
    // blank that generated labels of a real set do not have.
    ForeignSet* foreign = nullptr; // a null object is not a data set either
    char buffer[16];
    nxoChartPatchName(foreign, 4, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "A 5");
}

TEST(NxoChartData, KeywordsAndChartKinds)
{
    // keyword returns the given default when the keyword has never been set.
    SetPtr set = makeSet(nxoSigSpectrum, 1, 1);
    EXPECT_STREQ(set->keyword("FORMAT", "x"), "x");
    // Each row pins which of the four chart-kind checks accept a FORMAT value. The lowercase wedge
    // name fails while the uppercase one passes. "eci2002" passes in lowercase. "is12642" counts
    // as part 1 only, and "NEXO_IS126422" as part 2 only.
    const struct {
        const char* format;
        int iso, iso2, eci, wedge;
    } cases[] = {{"fogra_media_wedge", 0, 0, 0, 0}, {"FOGRA_MEDIA_WEDGE", 0, 0, 0, 1}, {"eci2002", 0, 0, 1, 0},
                 {"NEXO_ECI2002", 0, 0, 1, 0},      {"is12642", 1, 0, 0, 0},           {"NEXO_IS126422", 0, 1, 0, 0}};
    for (const auto& c : cases) {
        set->setKeyword("FORMAT", c.format);
        EXPECT_EQ(set->isChartIso12642(), c.iso) << c.format;
        EXPECT_EQ(set->isChartIso126422(), c.iso2) << c.format;
        EXPECT_EQ(set->isChartEci2002(), c.eci) << c.format;
        EXPECT_EQ(set->isChartFograMediaWedge(), c.wedge) << c.format;
    }
    // ILLUMINATION_NAME alone does not make a set emissive. The spectral set becomes emissive once
    // MEASUREMENT_SOURCE holds "Illumination=Emission", but the Lab set stays non-emissive even
    // with an illumination name of "emission".
    set->setKeyword("ILLUMINATION_NAME", "D50");
    EXPECT_EQ(set->isEmission(), 0);
    set->setKeyword("MEASUREMENT_SOURCE", "Illumination=Emission");
    EXPECT_EQ(set->isEmission(), 1);
    SetPtr lab = makeSet(nxoSigLab, 1, 1);
    lab->setKeyword("ILLUMINATION_NAME", "emission");
    EXPECT_EQ(lab->isEmission(), 0);

    // The CSV is stored in the ICCOLOR_CSV keyword with its CR LF replaced by '|'.
    // nxoChartIccColorCsv turns it back into a new allocation, which the caller releases with
    // nxoFreePtr.
    ASSERT_EQ(nxoSetChartIccColorCsv(lab.get(), "one,two\r\nthree"), 0);
    EXPECT_STREQ(lab->keyword("ICCOLOR_CSV", ""), "one,two|three");
    char* back = nxoChartIccColorCsv(lab.get());
    EXPECT_STREQ(back, "one,two\r\nthree");
    nxoFreePtr(back);
}

TEST(NxoChartData, CloneAndCopyCarryAttributes)
{
    SetPtr set = makeSet(nxoSigCMYK, 3, 3);
    const double v[4] = {1, 2, 3, 4};
    set->setValues(2, v);
    nxoSetChartPatchName(set.get(), 2, "third");
    nxoSetChartPatchId(set.get(), 2, 77);
    set->setKeyword("FORMAT", "IS12642");
    nxoAddChartColumn(set.get(), "extra")[2] = 9;
    set->setOption(5);
    // The new Lab set is handed to set as its reference set, and the test never deletes it itself.
    nxoSetChartReferenceSet(set.get(), nxoCreateChartData(nxoSigLab, 2, 1));
    // The clone carries the values, names, ids, keywords and extra columns. It also gets its own
    // reference set, at a different address from the source's.
    SetPtr clone(nxoCloneChartData(set.get()));
    ASSERT_TRUE(clone);
    double out[4];
    clone->getValues(2, out);
    EXPECT_EQ(out[3], 4.0);
    EXPECT_EQ(nameOf(clone.get(), 2), "third");
    std::int32_t id = 0;
    nxoChartPatchId(clone.get(), 2, &id);
    EXPECT_EQ(id, 77);
    EXPECT_STREQ(clone->keyword("FORMAT", ""), "IS12642");
    EXPECT_EQ(nxoChartColumnValues(clone.get(), 0)[2], 9.0);
    ASSERT_NE(nxoChartReferenceSet(clone.get()), nullptr);
    EXPECT_NE(nxoChartReferenceSet(clone.get()), nxoChartReferenceSet(set.get()));
    EXPECT_EQ(clone->option(), 0); // a clone has the parameters of a new set

    // A smaller target is reallocated to the source's size.
    SetPtr small = makeSet(nxoSigRGB, 1, 1);
    // The copy replaces the 1-patch RGB target's count, signature and names with those of the
    // 3-patch CMYK source.
    ASSERT_EQ(nxoCopyChartData(set.get(), small.get()), 0);
    EXPECT_EQ(small->count(), 3);
    EXPECT_EQ(small->signature(), nxoSigCMYK);
    EXPECT_EQ(nameOf(small.get(), 2), "third");
    // Copying attributes does not resize the target: a 2-patch target for a 3-patch source fails
    // with nxoErrChartIndex. The temporary target is destroyed at the end of the full expression.
    EXPECT_EQ(nxoCopyChartAttributes(set.get(), makeSet(nxoSigCMYK, 2, 1).get()), nxoErrChartIndex);
}

TEST(NxoChartData, ChangeSignatureAndAppend)
{
    SetPtr set = makeSet(nxoSigCMYK, 2, 2);
    const double v[4] = {10, 20, 30, 40};
    set->setValues(1, v);
    nxoSetChartPatchName(set.get(), 1, "kept");
    // Converting CMYK to CMY keeps the first three channels in place: 10 and 30 stay at positions
    // 0 and 2, and the patch name survives.
    ASSERT_EQ(set->convertTo(nxoSigCMY), 0);
    EXPECT_EQ(set->signature(), nxoSigCMY);
    double out[4] = {};
    set->getValues(1, out);
    EXPECT_EQ(out[0], 10.0);
    EXPECT_EQ(out[2], 30.0);
    EXPECT_EQ(nameOf(set.get(), 1), "kept");

    nxo::nxoColor colour;
    // getColor fills an nxoColor that carries the set's current signature. Index 2 lies past the
    // end of the 2-patch set.
    ASSERT_EQ(set->getColor(1, &colour), 0);
    EXPECT_EQ(colour.signature(), nxoSigCMY);
    EXPECT_EQ(colour.data()[1], 20.0);
    EXPECT_EQ(set->getColor(2, &colour), nxoErrChartIndex);

    SetPtr target = makeSet(nxoSigCMY, 1, 1);
    // Appending the 2-patch source to the 1-patch target gives 3 patches, and source patch 1 lands
    // at index 2 with its name and values.
    ASSERT_EQ(nxoAppendChartData(target.get(), set.get()), 0);
    EXPECT_EQ(target->count(), 3);
    EXPECT_EQ(nameOf(target.get(), 2), "kept");
    char stored[8];
    int generated = -1;
    // The arguments are set, count, index and row length. Index 1 holds source patch 0, whose
    // generated label "A1" from rows of 2 was stored on append, so generated comes back 0.
    nxoChartPatchLabel(target.get(), 3, 1, 1, stored, sizeof stored, &generated);
    EXPECT_STREQ(stored, "A1"); // the source's generated label is stored with the patch
    EXPECT_EQ(generated, 0);
    target->getValues(2, out);
    EXPECT_EQ(out[1], 20.0);
}

TEST(NxoChartData, ParameterDefaults)
{
    SetPtr set = makeSet(nxoSigCMYK, 1, 1);
    // The pointer is read again after each resetParameters, so the resets update the same
    // structure in place; the expected numbers are pinned as given.
    TestChartDataParameters* p = set->parameters();
    EXPECT_EQ(p->firstBlockOn, 0);
    EXPECT_EQ(p->second[5], 30.0);
    EXPECT_EQ(p->second[6], 0.75);
    set->resetParameters(2, 1, 0, 22);
    EXPECT_EQ(p->mode, 2);
    EXPECT_EQ(p->first[0], 10.0);
    EXPECT_EQ(p->first[1], 130.0);
    EXPECT_EQ(p->first[3], 0.15);
    EXPECT_EQ(p->first[9], 30.0);
    set->resetParameters(0, 1, 1, 4);
    EXPECT_EQ(p->first[3], 0.0);
    EXPECT_EQ(p->second[1], 255.0);
    EXPECT_EQ(p->secondBlockOn, 1);
}

} // namespace
