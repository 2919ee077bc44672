/*
 * Derives standard chart layouts from chart data sets, renumbers CMYK sets against reference
 * values, and measures FOGRA media wedges. Layout conversions all go through nxoChartSubset, which
 * copies patches by id into a new set; renumbering matches each patch's CMYK values against a
 * table and assigns ids from it. The wedge functions turn a wedge index into a patch name from
 * list 1 and look that name up in the set and its reference. Colour differences are the Euclidean
 * distance of the first three channels, with spectral sets converted to Lab first. New sets are
 * held in SetPtr until handed to the caller, so every early return frees them.
 */
#include "charts/NxoStandardCharts.h"

#include "charts/NxoChartAnalysis.h"
#include "charts/NxoChartReferenceTables.h"
#include "charts/NxoChartTextReader.h"
#include "colour/NxoColorimetricHub.h"
#include "foundation/NxoCLocale.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct SetDeleter {
    void operator()(TestChartDataInterface* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

// The layout's id list picks the patches; a table without ids or with fewer than n entries gives
// null, and the subset uses rows of 33.
TestChartDataImplementation* toLayout(const TestChartDataInterface* set, int table, int n, const char* format)
{
    const NxoChartReferenceLayout& layout = nxoChartReferenceLayout(table);
    if (!layout.ids || layout.patches < n)
        return nullptr;
    SetPtr result(nxoChartSubset(set, layout.ids, n, 33));
    if (!result || result->setKeyword("FORMAT", format) != nxoNoErr)
        return nullptr;
    return result.release();
}

// A standard table without values is a bad argument with *out cleared; when the FORMAT keyword
// cannot be set, the renumbered set is freed and that error returned.
NxoErr renumberStandard(const TestChartDataInterface* set, TestChartDataImplementation** out, NxoStandardChart chart,
                        const char* format)
{
    const NxoStandardChartValues& table = nxoStandardChartValues(chart);
    if (!table.values) {
        if (out)
            *out = nullptr;
        return nxoErrBadArgument;
    }
    NxoErr err = nxoRenumberChartByReference(set, out, table.values, table.valueCount);
    if (err == nxoNoErr && (err = (*out)->setKeyword("FORMAT", format)) != nxoNoErr) {
        nxoDeleteChartData(*out);
        *out = nullptr;
    }
    return err;
}

// The set, or a Lab copy of a spectral set kept in holder.
const TestChartDataImplementation* labView(const TestChartDataImplementation* set, SetPtr* holder)
{
    // Only spectral sets are converted, into a Lab set owned by holder; any other set is returned
    // as it is, and a failed conversion returns null.
    if (set->signature() != nxoSigSpectrum)
        return set;
    holder->reset(nxoConvertSpectralChart(set, nxoSigLab));
    return holder->get();
}

// The name is looked up in each set separately, so the two indices may differ.
NxoErr namedDistance(const TestChartDataImplementation* set, const TestChartDataImplementation* reference,
                     const char* name, double* out)
{
    const int i = nxoFindChartPatchByName(set, name);
    const int j = nxoFindChartPatchByName(reference, name);
    if (i < 0 || j < 0)
        return nxoErrBadArgument;
    *out = nxoChartPatchDeltaE(set, i, reference, j);
    return nxoNoErr;
}

// Order fixes nxoChartWedgeResult's index: 0 is Paperwhite, 3 Primaries.
const char* const wedgeResultKeywords[] = {"Paperwhite", "Mean_dE", "Max_dE", "Primaries"};

} // namespace

TestChartDataImplementation* nxoChartSubset(const TestChartDataInterface* source, const std::int32_t* ids, int n,
                                            int rowLength)
{
    const TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set || n < 0 || n > nxoChartMaxPatches)
        return nullptr;
    // Room for the larger of the two counts: the subset may have more patches
    // than the set it is taken from.
    const int capacity = n > set->count() ? n : set->count();
    SetPtr result(nxoCreateChartData(set->signature(), capacity, rowLength));
    if (!result || result->setCount(set->count()) != nxoNoErr || nxoCopyChartAttributes(set, result.get()) != nxoNoErr)
        return nullptr;
    for (int c = 0; c < set->columnCount_; ++c)
        if (!nxoAddChartColumn(result.get(), set->columns_[c].name))
            return nullptr;
    result->setCount(std::int16_t(n));
    for (int i = 0; i < n; ++i) {
        // A null id list means ids 1..n. Each new patch takes the first source patch with that id:
        // ids {5, 2} put the values of source id 5 at patch 0; an id with no source patch still
        // gets its id, with values left as created.
        const std::int32_t id = ids ? ids[i] : i + 1;
        for (int s = 0; s < set->count(); ++s) {
            if (set->patches_[s].id != id)
                continue;
            std::memcpy(result->patchValues(i), set->patchValues(s), std::size_t(set->channelCount_) * sizeof(double));
            for (int c = 0; c < set->columnCount_; ++c)
                result->columns_[c].values[i] = set->columns_[c].values[s];
            break;
        }
        result->patches_[i].id = id;
    }
    return result.release();
}

TestChartDataImplementation* nxoChartToEci2002Layout0(const TestChartDataInterface* set)
{
    return toLayout(set, 0, 1485, "ECI2002");
}

TestChartDataImplementation* nxoChartToEci2002Layout1(const TestChartDataInterface* set)
{
    return toLayout(set, 1, 1485, "ECI2002");
}

TestChartDataImplementation* nxoChartToIs126422Layout7(const TestChartDataInterface* set)
{
    return toLayout(set, 7, 1617, "IS126422");
}

TestChartDataImplementation* nxoChartToIs126422Layout8(const TestChartDataInterface* set)
{
    return toLayout(set, 8, 1617, "IS126422");
}

TestChartDataImplementation* nxoChartToIs12642(const TestChartDataInterface* set)
{
    // The first 928 ids in order, in rows of 38.
    SetPtr result(nxoChartSubset(set, nullptr, 928, 38));
    if (!result || result->setKeyword("FORMAT", "IS12642") != nxoNoErr)
        return nullptr;
    return result.release();
}

NxoErr nxoRenumberChartByReference(const TestChartDataInterface* source, TestChartDataImplementation** out,
                                   const double* values, int valueCount)
{
    const TestChartDataImplementation* set = nxoChartImpl(source);
    // Four values per reference row: 3712 values give m = 928 CMYK rows.
    const int m = valueCount / 4;
    if (out)
        *out = nullptr;
    if (!out || !set || !values || valueCount < 0 || set->signature() != nxoSigCMYK || set->count() < m)
        return nxoErrBadArgument;
    SetPtr clone(nxoCloneChartData(set));
    if (!clone)
        return nxoErrNoMemory;
    std::vector<int> unmatched;
    try {
        unmatched.reserve(std::size_t(m));
    } catch (const std::bad_alloc&) {
        return nxoErrNoMemory;
    }
    for (int r = 0; r < m; ++r)
        unmatched.push_back(r);
    int extra = 0;
    for (int i = 0; i < clone->count(); ++i) {
        double cmyk[4];
        clone->getValues(std::int16_t(i), cmyk);
        auto match = unmatched.end();
        // A patch takes the first still unused row within 1e-6 in all four channels, and that row
        // is then removed, so two identical patches need two identical rows to both match.
        for (auto r = unmatched.begin(); r != unmatched.end(); ++r) {
            const double* target = values + std::size_t(*r) * 4;
            if (std::fabs(target[0] - cmyk[0]) <= 1e-6 && std::fabs(target[1] - cmyk[1]) <= 1e-6
                && std::fabs(target[2] - cmyk[2]) <= 1e-6 && std::fabs(target[3] - cmyk[3]) <= 1e-6) {
                match = r;
                break;
            }
        }
        if (match != unmatched.end()) {
            clone->patches_[i].id = *match + 1;
            unmatched.erase(match);
            continue;
        }
        // Unmatched patches get ids m+1, m+2, … in order; at most count−m of them fit, so success
        // means every reference row was matched exactly once and the ids run 1..count.
        if (m + extra >= clone->count())
            return nxoErrBadArgument;
        clone->patches_[i].id = m + extra + 1;
        ++extra;
    }
    *out = clone.release();
    return nxoNoErr;
}

NxoErr nxoRenumberChartIs12642(const TestChartDataInterface* set, TestChartDataImplementation** out)
{
    return renumberStandard(set, out, NxoStandardChart::Iso12642, "NEXO_IS12642");
}

NxoErr nxoRenumberChartIs126422(const TestChartDataInterface* set, TestChartDataImplementation** out)
{
    return renumberStandard(set, out, NxoStandardChart::Iso126422, "NEXO_IS126422");
}

NxoErr nxoRenumberChartEci2002(const TestChartDataInterface* set, TestChartDataImplementation** out)
{
    return renumberStandard(set, out, NxoStandardChart::Eci2002, "NEXO_ECI2002");
}

NxoErr nxoChartWedgeResult(const TestChartDataInterface* source, int index, double* out, int* present)
{
    const TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set || !out || index < 0 || index > 3)
        return nxoErrBadArgument;
    const char* text = set->keyword(wedgeResultKeywords[index], nullptr);
    *out = 0;
    if (text) {
        char* end = nullptr;
        // Parsed in the C locale so "1.5" reads as 1.5 whatever the process locale; missing,
        // unparsable or infinite text leaves 0, while present still reports 1 for text that
        // exists.
        const double value = strtod_l(text, &end, nxoCLocale());
        if (end != text && std::isfinite(value))
            *out = value;
    }
    if (present)
        *present = text ? 1 : 0;
    return nxoNoErr;
}

NxoErr nxoChartWedgeDeltaE(const TestChartDataInterface* source, int type, double* out)
{
    const TestChartDataImplementation* set = nxoChartImpl(source);
    if (!set || !out || !set->isChartFograMediaWedge() || !set->reference_ || type < 0 || type > 7)
        return nxoErrBadArgument;
    // Spectral values are compared as Lab, the reference as well as the measurement.
    SetPtr setLab;
    SetPtr referenceLab;
    const TestChartDataImplementation* measured = labView(set, &setLab);
    const TestChartDataImplementation* reference = labView(set->reference_, &referenceLab);
    if (!measured || !reference)
        return nxoErrBadArgument;
    static const char* const named[] = {"A1", "A4", "A7", "K100"};
    double value = 0;
    NxoErr err = nxoNoErr;
    // Type 0 is patch B17; 1 and 2 the mean and the maximum over all patches compared index for
    // index; 3 the mean of A1, A4, A7 and K100; 4..7 one of those four, e.g. 5 is A4.
    switch (type) {
    case 0:
        err = namedDistance(measured, reference, "B17", &value);
        break;
    case 1:
    case 2:
        for (int i = 0; i < measured->count(); ++i) {
            const double d = nxoChartPatchDeltaE(measured, i, reference, -1);
            if (std::isnan(d))
                return nxoErrBadArgument; // the reference lacks that patch
            value = type == 1 ? value + d : std::fmax(value, d);
        }
        // An empty set gives 0 instead of dividing by zero.
        if (type == 1 && measured->count() > 0)
            value /= measured->count();
        break;
    case 3:
        for (const char* name : named) {
            double d = 0;
            // The first missing name ends the loop and its error is returned with *out untouched.
            if ((err = namedDistance(measured, reference, name, &d)) != nxoNoErr)
                break;
            value += d / 4;
        }
        break;
    default:
        err = namedDistance(measured, reference, named[type - 4], &value);
        break;
    }
    if (err == nxoNoErr)
        *out = value;
    return err;
}

double nxoChartPatchDeltaE(const TestChartDataInterface* source, int i, const TestChartDataInterface* otherSet, int j)
{
    const TestChartDataImplementation* set = nxoChartImpl(source);
    const TestChartDataImplementation* other = nxoChartImpl(otherSet);
    // j = -1 compares the same index in both sets.
    if (j == -1)
        j = i;
    if (!set || !other || !set->validIndex(i) || !other->validIndex(j) || set->channelCount_ < 3
        || other->channelCount_ < 3)
        return std::numeric_limits<double>::quiet_NaN();
    const double* a = set->patchValues(i);
    const double* b = other->patchValues(j);
    // Plain Euclidean distance: Lab (50, 0, 0) against (53, 4, 0) gives 5.
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

void nxoChartPatchDeltaEText(const TestChartDataInterface* set, std::string* text, int i,
                             const TestChartDataInterface* other)
{
    if (!text)
        return;
    // The C locale makes "%.2f" use a decimal point; an invalid patch appends the printf text of
    // NaN.
    NxoCLocaleScope cLocale;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "\t%.2f", nxoChartPatchDeltaE(set, i, other, -1));
    *text += buffer;
}

const char* nxoWedgePatchName(const TestChartDataInterface* source, int k)
{
    const TestChartDataImplementation* set = nxoChartImpl(source);
    // The name from list 1 at k, returned only when the set is a media wedge that contains it.
    const char* name = nxoWedgePatchNameInList(1, k);
    if (!set || !name || !set->isChartFograMediaWedge() || nxoFindChartPatchByName(set, name) < 0)
        return nullptr;
    return name;
}

int nxoWedgePatchIndex(const TestChartDataInterface* set, int k)
{
    const char* name = nxoWedgePatchName(set, k);
    return name ? nxoFindChartPatchByName(set, name) : -1;
}

NxoErr nxoWedgePatchCompare(const TestChartDataInterface* source, int k, double* referenceLab, double* measuredLab,
                            double* distance)
{
    const TestChartDataImplementation* set = nxoChartImpl(source);
    // The reference must already be Lab; the measurement is converted to Lab here, spectra through
    // nxoSpectrumToColorUnder and colorimetric values through nxoConvertColorimetric.
    if (!set || !referenceLab || !measuredLab || !distance || k < 0 || k >= nxoWedgePatchCount
        || !set->isChartFograMediaWedge() || !set->reference_ || set->reference_->signature() != nxoSigLab)
        return nxoErrBadArgument;
    const char* name = nxoWedgePatchNameInList(1, k);
    const int r = nxoFindChartPatchByName(set->reference_, name);
    const int m = nxoFindChartPatchByName(set, name);
    if (r < 0 || m < 0)
        return nxoErrBadArgument;
    set->reference_->getValues(std::int16_t(r), referenceLab);
    double values[nxoMaxChannels];
    set->getValuesAny(std::int16_t(m), values);
    NxoErr err;
    if (set->signature() == nxoSigSpectrum)
        err = nxoSpectrumToColorUnder(values, nullptr, nullptr, nxoSigLab, measuredLab);
    else if (nxoIsColorimetricSignature(set->signature()))
        err = nxoConvertColorimetric(set->signature(), values, nxoSigLab, measuredLab);
    else
        err = nxoErrBadArgument;
    if (err != nxoNoErr)
        return err;
    double sum = 0;
    for (int c = 0; c < 3; ++c)
        sum += (referenceLab[c] - measuredLab[c]) * (referenceLab[c] - measuredLab[c]);
    *distance = std::sqrt(sum);
    return nxoNoErr;
}

NxoErr nxoWedgeSetValues(TestChartDataInterface* set, int k, const double* values)
{
    // When k names no patch, index -1 goes to the set's accessor and its result is returned
    // unchanged; the getters below work the same way.
    return set ? set->setValues(std::int16_t(nxoWedgePatchIndex(set, k)), values) : nxoErrBadArgument;
}

NxoErr nxoWedgeGetValues(const TestChartDataInterface* set, int k, double* values)
{
    return set ? set->getValues(std::int16_t(nxoWedgePatchIndex(set, k)), values) : nxoErrBadArgument;
}

NxoErr nxoWedgeGetColor(const TestChartDataInterface* set, int k, nxo::nxoColor* color)
{
    return set && color ? set->getColor(std::int16_t(nxoWedgePatchIndex(set, k)), color) : nxoErrBadArgument;
}

NxoErr nxoWedgeSetValuesAny(TestChartDataInterface* set, int k, const double* values)
{
    return set ? set->setValuesAny(std::int16_t(nxoWedgePatchIndex(set, k)), values) : nxoErrBadArgument;
}

NxoErr nxoWedgeGetValuesAny(const TestChartDataInterface* set, int k, double* values)
{
    return set ? set->getValuesAny(std::int16_t(nxoWedgePatchIndex(set, k)), values) : nxoErrBadArgument;
}
