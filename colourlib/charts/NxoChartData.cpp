/*
 * Keeps a colour data set in parallel storage sized by capacity_, of which the first count_
 * entries are in use: a value block of channelCount_ doubles per patch, a record per patch with
 * its name and numbering, and optional named columns of one double per patch. Adding, inserting
 * and removing patches go through openSlot and removeAt, which shift all three stores together and
 * reset the corners. Free functions reach the implementation through nxoChartImpl. Copying
 * allocates everything before replacing the target's storage, then carries names, keywords,
 * corners and the owned emission and reference sets across. The keyword tree is made on first use.
 */
#include "charts/NxoChartData.h"

#include "charts/NxoChartAnalysis.h"
#include "charts/NxoChartLabels.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoParamTree.h"
#include "foundation/NxoText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Returns a zero-filled block of n doubles, or of one double when n is 0, so an empty set still
// gets a non-null block when memory allows.
double* allocZeroedDoubles(std::size_t n)
{
    auto* block = static_cast<double*>(nxoAllocPtr(n == 0 ? sizeof(double) : n * sizeof(double)));
    if (block)
        std::memset(block, 0, (n == 0 ? 1 : n) * sizeof(double));
    return block;
}

// Same rule for patch records: at least one zeroed record is allocated.
NxoChartPatch* allocPatches(std::size_t n)
{
    auto* block = static_cast<NxoChartPatch*>(nxoAllocPtr((n == 0 ? 1 : n) * sizeof(NxoChartPatch)));
    if (block)
        std::memset(block, 0, (n == 0 ? 1 : n) * sizeof(NxoChartPatch));
    return block;
}

// Compares the FORMAT keyword, ignoring case, with either of two names; a set without FORMAT
// compares "" and so matches neither name.
bool formatIs(const TestChartDataImplementation& set, const char* a, const char* b)
{
    const char* format = set.keyword("FORMAT", "");
    return nxoEqualNoCase(format, a) || nxoEqualNoCase(format, b);
}

} // namespace

void TestChartDataParameters::reset(std::int32_t newMode, std::int32_t firstOn, std::int32_t secondOn,
                                    std::int32_t type)
{
    mode = newMode;
    firstBlockOn = firstOn ? 1 : 0;
    // Only with firstOn are the first block's values rewritten, and the type then picks first[0],
    // first[1] and first[3]; without it the first block keeps what it held.
    if (firstOn) {
        switch (type) {
        case 4:
            first[0] = 80, first[1] = 130, first[3] = -0.1;
            break;
        case 22:
            first[0] = 10, first[1] = 130, first[3] = 0.15;
            break;
        case 23:
            first[0] = 20, first[1] = 80, first[3] = 0;
            break;
        default:
            first[0] = 50, first[1] = 80, first[3] = -0.1;
            break;
        }
        first[2] = 1.0;
        firstInt = 0;
        first[4] = 76, first[5] = 90, first[7] = 0, first[8] = -4, first[9] = 30;
    }
    // An active second block forces first[3] to 0 whatever the type, so type 22 with both blocks
    // on ends with first[3] = 0, not 0.15.
    if (secondOn)
        first[3] = 0;
    secondBlockOn = secondOn ? 1 : 0;
    if (secondOn) {
        const double defaults[8] = {0, 255, 128, 1.0, 0.2, 30, 0.75, 0};
        std::memcpy(second, defaults, sizeof defaults);
        secondInt = 0;
    }
    // second[5] and second[6] are set on every call, also when the second block stays off.
    second[5] = 30;
    second[6] = 0.75;
    option = 0;
}

// The set owns its keyword tree and its emission and reference sets, so all of them are released
// here.
TestChartDataImplementation::~TestChartDataImplementation()
{
    freePatchStorage();
    freeColumns();
    nxoParamTreeDispose(keywords_, 1);
    delete emission_;
    delete reference_;
}

// Names are freed over the whole capacity, not just count_, because setCount can leave named
// records beyond the count.
void TestChartDataImplementation::freePatchStorage()
{
    nxoFreePtr(values_);
    values_ = nullptr;
    if (patches_) {
        for (int i = 0; i < capacity_; ++i)
            nxoFreePtr(patches_[i].name);
        nxoFreePtr(patches_);
        patches_ = nullptr;
    }
}

void TestChartDataImplementation::freeColumns()
{
    for (int c = 0; c < columnCount_; ++c) {
        nxoFreePtr(columns_[c].name);
        nxoFreePtr(columns_[c].values);
    }
    nxoFreePtr(columns_);
    columns_ = nullptr;
    columnCount_ = 0;
}

// Each add, insert and remove calls this, so corners stored before a change of layout do not
// survive it.
void TestChartDataImplementation::clearCorners()
{
    for (auto& corner : corners_)
        corner = -1;
}

// Requires count_ < capacity_, which every caller checks first. Records from index up move one
// slot up together with their values and each extra column. The name pointer at index moves too,
// so overwriting that record afterwards drops nothing. For index == count_ nothing moves.
void TestChartDataImplementation::openSlot(int index)
{
    const int moving = count_ - index;
    if (moving > 0) {
        std::memmove(patches_ + index + 1, patches_ + index, std::size_t(moving) * sizeof(NxoChartPatch));
        std::memmove(patchValues(index + 1), patchValues(index),
                     std::size_t(moving) * std::size_t(channelCount_) * sizeof(double));
        for (int c = 0; c < columnCount_; ++c)
            std::memmove(columns_[c].values + index + 1, columns_[c].values + index,
                         std::size_t(moving) * sizeof(double));
    } else if (patches_[index].name) {
        // A record left beyond the count by setCount or removeAt.
        nxoFreePtr(patches_[index].name);
    }
    ++count_;
    // The new record gets no name and the same numbering that nxoCreateChartData gives a patch at
    // this index.
    patches_[index] = {nullptr, std::int16_t(index), index + 1};
    std::memset(patchValues(index), 0, std::size_t(channelCount_) * sizeof(double));
    for (int c = 0; c < columnCount_; ++c)
        columns_[c].values[index] = 0;
}

NxoErr TestChartDataImplementation::checkKind() const
{
    return kind_ == nxoChartKind ? nxoNoErr : nxoErrChartKind;
}

// Grows capacity by n, e.g. from 10 to 15 for n = 5. All new blocks are allocated first, so a
// refused n or a lack of memory leaves the set unchanged.
NxoErr TestChartDataImplementation::enlarge(std::int16_t n)
{
    const int grown = capacity_ + int(n);
    if (n < 0 || grown > nxoChartMaxPatches)
        return nxoErrChartCountBad;
    double* values = allocZeroedDoubles(std::size_t(grown) * std::size_t(channelCount_));
    NxoChartPatch* patches = allocPatches(std::size_t(grown));
    // Sized columnCount_ + 1 so the request is never for zero bytes when the set has no columns.
    double** columnValues = static_cast<double**>(nxoAllocPtr(sizeof(double*) * std::size_t(columnCount_ + 1)));
    bool ok = values && patches && columnValues;
    for (int c = 0; ok && c < columnCount_; ++c) {
        columnValues[c] = allocZeroedDoubles(std::size_t(grown));
        if (!columnValues[c]) {
            for (int d = 0; d < c; ++d)
                nxoFreePtr(columnValues[d]);
            ok = false;
        }
    }
    if (!ok) {
        nxoFreePtr(values);
        nxoFreePtr(patches);
        nxoFreePtr(columnValues);
        return nxoErrNoMemory;
    }
    // The whole old capacity is copied, so records and values left beyond count_ by setCount keep
    // their contents; names are moved, not duplicated.
    std::memcpy(values, values_, std::size_t(capacity_) * std::size_t(channelCount_) * sizeof(double));
    std::memcpy(patches, patches_, std::size_t(capacity_) * sizeof(NxoChartPatch));
    for (int c = 0; c < columnCount_; ++c) {
        std::memcpy(columnValues[c], columns_[c].values, std::size_t(capacity_) * sizeof(double));
        nxoFreePtr(columns_[c].values);
        columns_[c].values = columnValues[c];
    }
    nxoFreePtr(columnValues);
    nxoFreePtr(values_);
    nxoFreePtr(patches_); // the names moved with the records
    values_ = values;
    patches_ = patches;
    capacity_ = std::int16_t(grown);
    // The set is rebuilt through the factory and so gets a new parameter record.
    parameters_ = TestChartDataParameters();
    parameters_.reset(0, 0, 0, 0);
    return nxoNoErr;
}

// The colour is converted to the set's signature first, so a conversion error is returned before
// the capacity check. The converted values go in through setValuesAny, which has no channel limit.
NxoErr TestChartDataImplementation::addColor(const nxo::nxoColorBase& color)
{
    nxo::FixedColor converted(signature_);
    const NxoErr err = converted.convertFrom(color);
    if (err != nxoNoErr)
        return err;
    if (count_ >= capacity_)
        return nxoErrChartIndex;
    openSlot(count_);
    setValuesAny(std::int16_t(count_ - 1), converted.data());
    clearCorners();
    return nxoNoErr;
}

// Values are taken as already being in the set's signature: channelCount_ doubles from record.v.
NxoErr TestChartDataImplementation::addValues(const NxoColorValues& record)
{
    if (count_ >= capacity_)
        return nxoErrChartIndex;
    openSlot(count_);
    setValues(std::int16_t(count_ - 1), record.v);
    clearCorners();
    return nxoNoErr;
}

// Like addValues but without the 10-channel limit; nxoAppendChartData uses it for spectral
// patches.
NxoErr TestChartDataImplementation::appendValues(const double* values)
{
    if (count_ >= capacity_)
        return nxoErrChartIndex;
    openSlot(count_);
    setValuesAny(std::int16_t(count_ - 1), values);
    clearCorners();
    return nxoNoErr;
}

// index may equal count_, which appends; with count 5, indices 0 to 5 are accepted.
NxoErr TestChartDataImplementation::insertAt(std::int16_t index, const double* values)
{
    if (count_ >= capacity_ || index < 0 || index > count_)
        return nxoErrChartIndex;
    openSlot(index);
    setValues(index, values);
    clearCorners();
    return nxoNoErr;
}

// Example: removing index 2 of 5 moves records 3 and 4 down, leaving count 4 and a blank record in
// slot 4.
NxoErr TestChartDataImplementation::removeAt(std::int16_t index)
{
    if (!validIndex(index))
        return nxoErrChartIndex;
    char* removedName = patches_[index].name;
    const int moving = count_ - index - 1;
    std::memmove(patches_ + index, patches_ + index + 1, std::size_t(moving) * sizeof(NxoChartPatch));
    std::memmove(patchValues(index), patchValues(index + 1),
                 std::size_t(moving) * std::size_t(channelCount_) * sizeof(double));
    for (int c = 0; c < columnCount_; ++c)
        std::memmove(columns_[c].values + index, columns_[c].values + index + 1, std::size_t(moving) * sizeof(double));
    --count_;
    // The slot freed at the end keeps no second pointer to a moved name.
    nxoFreePtr(removedName);
    patches_[count_] = {nullptr, std::int16_t(count_), count_ + 1};
    clearCorners();
    return nxoNoErr;
}

// No conversion happens: the colour's first channelCount_ values are copied as they are. Spectral
// colours take the unlimited path, all others the 10-channel check of setValues.
NxoErr TestChartDataImplementation::setColor(std::int16_t index, const nxo::nxoColorBase& color)
{
    if (color.signature() == nxoSigSpectrum)
        return setValuesAny(index, color.data());
    return setValues(index, color.data());
}

// setValues and getValues refuse sets of more than 10 channels; the Any variants copy
// channelCount_ doubles whatever that count is.
NxoErr TestChartDataImplementation::setValues(std::int16_t index, const double* values)
{
    if (!validIndex(index))
        return nxoErrChartIndex;
    if (channelCount_ > 10)
        return nxoErrChartTooManyChannels;
    std::memcpy(patchValues(index), values, std::size_t(channelCount_) * sizeof(double));
    return nxoNoErr;
}

NxoErr TestChartDataImplementation::setValuesAny(std::int16_t index, const double* values)
{
    if (!validIndex(index))
        return nxoErrChartIndex;
    std::memcpy(patchValues(index), values, std::size_t(channelCount_) * sizeof(double));
    return nxoNoErr;
}

// Copies channelCount_ values without the 10-channel check, then stamps the set's own signature on
// the colour.
NxoErr TestChartDataImplementation::getColor(std::int16_t index, nxo::nxoColor* color) const
{
    if (!validIndex(index))
        return nxoErrChartIndex;
    std::memcpy(color->data(), patchValues(index), std::size_t(channelCount_) * sizeof(double));
    color->setSignature(signature_);
    return nxoNoErr;
}

NxoErr TestChartDataImplementation::getValues(std::int16_t index, double* out) const
{
    if (!validIndex(index))
        return nxoErrChartIndex;
    if (channelCount_ > 10)
        return nxoErrChartTooManyChannels;
    std::memcpy(out, patchValues(index), std::size_t(channelCount_) * sizeof(double));
    return nxoNoErr;
}

NxoErr TestChartDataImplementation::getValuesAny(std::int16_t index, double* out) const
{
    if (!validIndex(index))
        return nxoErrChartIndex;
    std::memcpy(out, patchValues(index), std::size_t(channelCount_) * sizeof(double));
    return nxoNoErr;
}

// Ceiling division: 25 patches in rows of 10 give 3 rows.
std::int16_t TestChartDataImplementation::rowCount() const
{
    // A set without a row length has no rows (instead of dividing by zero).
    if (rowLength_ <= 0)
        return 0;
    return std::int16_t((count_ + rowLength_ - 1) / rowLength_);
}

// Only the count changes: records, names and values beyond the new count stay in storage, and the
// corners are kept.
NxoErr TestChartDataImplementation::setCount(std::int16_t n)
{
    if (n > capacity_ || n < 0)
        return nxoErrChartCountBad;
    count_ = n;
    return nxoNoErr;
}

// Any value is accepted; a row length of 0 or less makes rowCount return 0.
NxoErr TestChartDataImplementation::setRowLength(std::int16_t n)
{
    rowLength_ = n;
    return nxoNoErr;
}

NxoErr TestChartDataImplementation::convertTo(NxoSignature signature)
{
    return nxoConvertChartData(this, signature, nxoCopyPatchRoutine);
}

NxoErr TestChartDataImplementation::resetParameters(std::int32_t mode, std::int32_t first, std::int32_t second,
                                                    std::int32_t type)
{
    parameters_.reset(mode, first, second, type);
    return nxoNoErr;
}

NxoErr TestChartDataImplementation::setOption(std::int32_t value)
{
    parameters_.option = value;
    return nxoNoErr;
}

NxoErr TestChartDataImplementation::setReferenceColors(const nxo::nxoColor& color1, const nxo::nxoColor& color2)
{
    parameters_.referenceColor1 = color1;
    parameters_.referenceColor2 = color2;
    return nxoNoErr;
}

// The label comes from nxoChartPatchLabel, which is given the count and row length; its generated
// output is not used.
NxoErr TestChartDataImplementation::patchName(std::int16_t index, char* buffer, int size) const
{
    int generated = 0;
    return nxoChartPatchLabel(this, count_, index, rowLength_, buffer, size, &generated);
}

// The keyword tree is created on first use, and values are stored with string type.
NxoErr TestChartDataImplementation::setKeyword(const char* name, const char* text)
{
    if (!keywords_) {
        keywords_ = nxoParamTreeNew();
        if (!keywords_)
            return nxoErrNoMemory;
    }
    return nxoParamTreeSet(keywords_, name, nxoParamString, NxoParamValue(text));
}

// The fallback comes back when no tree exists or when the entry is not of string type.
const char* TestChartDataImplementation::keyword(const char* name, const char* fallback) const
{
    if (!keywords_ || nxoParamTreeTypeOf(keywords_, name) != nxoParamString)
        return fallback;
    return reinterpret_cast<const char*>(nxoParamTreeValueOf(keywords_, name));
}

int TestChartDataImplementation::isChartIso12642() const
{
    return formatIs(*this, "IS12642", "NEXO_IS12642") ? 1 : 0;
}

int TestChartDataImplementation::isChartIso126422() const
{
    return formatIs(*this, "IS126422", "NEXO_IS126422") ? 1 : 0;
}

int TestChartDataImplementation::isChartEci2002() const
{
    return formatIs(*this, "ECI2002", "NEXO_ECI2002") ? 1 : 0;
}

// Unlike the other format tests, this one is case-sensitive and accepts a single name only.
int TestChartDataImplementation::isChartFograMediaWedge() const
{
    return std::strcmp(keyword("FORMAT", ""), "FOGRA_MEDIA_WEDGE") == 0 ? 1 : 0;
}

// Only spectral sets qualify. Either ILLUMINATION_NAME equals "Emission" ignoring case, or
// MEASUREMENT_SOURCE contains "Emission" with exact case.
int TestChartDataImplementation::isEmission() const
{
    if (signature_ != nxoSigSpectrum)
        return 0;
    if (nxoEqualNoCase(keyword("ILLUMINATION_NAME", ""), "Emission"))
        return 1;
    return std::strstr(keyword("MEASUREMENT_SOURCE", ""), "Emission") ? 1 : 0;
}

// Null for a null pointer or for another implementation of the interface; the free functions below
// use this to tell which sets they can handle.
TestChartDataImplementation* nxoChartImpl(TestChartDataInterface* set)
{
    return dynamic_cast<TestChartDataImplementation*>(set);
}

const TestChartDataImplementation* nxoChartImpl(const TestChartDataInterface* set)
{
    return dynamic_cast<const TestChartDataImplementation*>(set);
}

// Listed patch counts map to fixed row lengths. Any other count gets the floor of its square root:
// 100 gives 10, 50 gives 7 and 0 gives 0.
std::int16_t nxoDefaultChartRowLength(int count)
{
    switch (count) {
    case 70:
        return 10;
    case 190:
    case 264:
        return 19;
    case 288:
    case 330:
        return 22;
    case 350:
        return 25;
    case 420:
        return 21;
    case 432:
        return 18;
    case 528:
        return 29;
    case 928:
        return 38;
    default:
        return std::int16_t(std::sqrt(double(count)));
    }
}

// Count and capacity start equal, each record is numbered for its index, corners are cleared and
// parameters reset. A row length of 0 or less picks the default for the count. Null comes back for
// a count outside 0 to nxoChartMaxPatches or a failed allocation.
TestChartDataImplementation* nxoCreateChartData(NxoSignature signature, int count, int rowLength)
{
    if (count < 0 || count > nxoChartMaxPatches)
        return nullptr;
    auto* set = new (std::nothrow) TestChartDataImplementation;
    if (!set)
        return nullptr;
    set->signature_ = signature;
    set->channelCount_ = nxoChannelCount(signature);
    set->count_ = set->capacity_ = std::int16_t(count);
    set->rowLength_ = rowLength > 0 ? std::int16_t(rowLength) : nxoDefaultChartRowLength(count);
    set->values_ = allocZeroedDoubles(std::size_t(count) * std::size_t(set->channelCount_));
    set->patches_ = allocPatches(std::size_t(count));
    if (!set->values_ || !set->patches_) {
        delete set;
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
        set->patches_[i] = {nullptr, std::int16_t(i), i + 1};
    set->clearCorners();
    set->resetParameters(0, 0, 0, 0);
    return set;
}

void nxoDeleteChartData(TestChartDataInterface* set)
{
    delete set;
}

// Deletes the set and nulls the caller's pointer, so a second call deletes nothing.
void nxoReleaseChartData(TestChartDataInterface** holder)
{
    if (!holder)
        return;
    delete *holder;
    *holder = nullptr;
}

// The block holds channelCount_ doubles per patch, patch after patch. The pointer changes when
// enlarge or a reallocating nxoCopyChartData replaces the block.
double* nxoChartValueBlock(TestChartDataInterface* set)
{
    TestChartDataImplementation* impl = nxoChartImpl(set);
    return impl ? impl->values_ : nullptr;
}

// The clone's capacity equals the source's count: nxoCreateChartData makes it so, and
// nxoCopyChartData then finds enough room and does not reallocate.
TestChartDataImplementation* nxoCloneChartData(const TestChartDataInterface* set)
{
    const TestChartDataImplementation* source = nxoChartImpl(set);
    if (!source)
        return nullptr;
    TestChartDataImplementation* clone = nxoCreateChartData(source->signature_, source->count_, source->rowLength_);
    if (!clone)
        return nullptr;
    if (nxoCopyChartData(source, clone) != nxoNoErr) {
        delete clone;
        return nullptr;
    }
    return clone;
}

// Every new block is allocated before the target is touched, so running out of memory leaves the
// target as it was.
NxoErr nxoCopyChartData(const TestChartDataInterface* sourceSet, TestChartDataInterface* targetSet)
{
    const TestChartDataImplementation* source = nxoChartImpl(sourceSet);
    TestChartDataImplementation* target = nxoChartImpl(targetSet);
    if (!source || !target)
        return nxoErrChartIndex;
    // Copying a set onto itself does nothing.
    if (source == target)
        return nxoNoErr;
    const std::size_t needed = std::size_t(source->count_) * std::size_t(source->channelCount_);
    const std::size_t capacityValues = std::size_t(source->capacity_) * std::size_t(source->channelCount_);
    const std::size_t held = std::size_t(target->capacity_) * std::size_t(target->channelCount_);
    // Extra columns are sized by the target's capacity, which may change below.
    NxoChartColumn* columns = nullptr;
    if (source->columnCount_ > 0) {
        columns = static_cast<NxoChartColumn*>(nxoAllocPtr(sizeof(NxoChartColumn) * std::size_t(source->columnCount_)));
        if (!columns)
            return nxoErrNoMemory;
    }
    // The target keeps its storage if it holds the source's count of records and values. A source
    // of 20 patches with 3 channels fits a target of capacity 25 and 3 channels (75 ≥ 60). A
    // target of capacity 10 gets new storage of the source's capacity.
    const bool reallocate = target->capacity_ < source->count_ || held < needed;
    const int newCapacity = reallocate ? source->capacity_ : target->capacity_;
    int made = 0;
    for (; made < source->columnCount_; ++made) {
        columns[made].name = nxoDuplicateText(source->columns_[made].name);
        columns[made].values = allocZeroedDoubles(std::size_t(newCapacity));
        if (!columns[made].name || !columns[made].values) {
            nxoFreePtr(columns[made].name);
            nxoFreePtr(columns[made].values);
            break;
        }
        std::memcpy(columns[made].values, source->columns_[made].values, std::size_t(source->count_) * sizeof(double));
    }
    double* values = nullptr;
    NxoChartPatch* patches = nullptr;
    if (made == source->columnCount_ && reallocate) {
        values = allocZeroedDoubles(capacityValues);
        patches = allocPatches(std::size_t(source->capacity_));
    }
    if (made < source->columnCount_ || (reallocate && (!values || !patches))) {
        for (int c = 0; c < made; ++c) {
            nxoFreePtr(columns[c].name);
            nxoFreePtr(columns[c].values);
        }
        nxoFreePtr(columns);
        nxoFreePtr(values);
        nxoFreePtr(patches);
        return nxoErrNoMemory;
    }
    if (reallocate) {
        target->freePatchStorage();
        target->values_ = values;
        target->patches_ = patches;
        target->capacity_ = source->capacity_;
    }
    // The target's old columns give way to the copies; names, ids, positions, keywords, linked
    // sets and corners follow in nxoCopyChartAttributes.
    target->freeColumns();
    target->columns_ = columns;
    target->columnCount_ = source->columnCount_;
    target->signature_ = source->signature_;
    target->channelCount_ = source->channelCount_;
    target->count_ = source->count_;
    target->rowLength_ = source->rowLength_;
    target->sortChannel_ = source->sortChannel_;
    // Only count_ patches of values are copied, and the target's parameters_ are not touched.
    std::memcpy(target->values_, source->values_, needed * sizeof(double));
    return nxoCopyChartAttributes(source, target);
}

// Counts must match, and a failure part way through leaves the earlier patches already renamed.
NxoErr nxoCopyChartAttributes(const TestChartDataInterface* sourceSet, TestChartDataInterface* targetSet)
{
    const TestChartDataImplementation* source = nxoChartImpl(sourceSet);
    TestChartDataImplementation* target = nxoChartImpl(targetSet);
    if (!source || !target || source->count_ != target->count_)
        return nxoErrChartIndex;
    if (source == target)
        return nxoNoErr;
    for (int i = 0; i < source->count_; ++i) {
        target->patches_[i].id = source->patches_[i].id;
        target->patches_[i].position = source->patches_[i].position;
        NxoErr err = nxoSetChartPatchName(target, i, source->patches_[i].name);
        if (err != nxoNoErr)
            return err;
    }
    NxoErr err = nxoCopyChartKeywords(source, target);
    if (err != nxoNoErr)
        return err;
    // Emission and reference sets are cloned before the old ones are deleted, so a lack of memory
    // here keeps the target's own.
    TestChartDataImplementation* emission = nullptr;
    TestChartDataImplementation* reference = nullptr;
    if (source->emission_ && !(emission = nxoCloneChartData(source->emission_)))
        return nxoErrNoMemory;
    if (source->reference_ && !(reference = nxoCloneChartData(source->reference_))) {
        delete emission;
        return nxoErrNoMemory;
    }
    delete target->emission_;
    delete target->reference_;
    target->emission_ = emission;
    target->reference_ = reference;
    return nxoCopyChartCorners(source, target);
}

// Copies the source tree's entries into the target's, creating the target's tree on first use; a
// source without keywords leaves the target untouched.
NxoErr nxoCopyChartKeywords(const TestChartDataInterface* sourceSet, TestChartDataInterface* targetSet)
{
    const TestChartDataImplementation* source = nxoChartImpl(sourceSet);
    TestChartDataImplementation* target = nxoChartImpl(targetSet);
    if (!source || !target)
        return nxoErrChartIndex;
    if (source == target || !source->keywords_)
        return nxoNoErr;
    if (!target->keywords_) {
        target->keywords_ = nxoParamTreeNew();
        if (!target->keywords_)
            return nxoErrNoMemory;
    }
    return nxoParamTreeCopy(source->keywords_, target->keywords_, 1);
}

// Copies only values, signature and count; names, columns and corners stay as they are. n below 0
// means the source's whole count. The target's capacity and value block must hold n patches in the
// source's layout. memmove lets source and target be the same set.
NxoErr nxoCopyChartValues(const TestChartDataInterface* sourceSet, TestChartDataInterface* targetSet, int n)
{
    const TestChartDataImplementation* source = nxoChartImpl(sourceSet);
    TestChartDataImplementation* target = nxoChartImpl(targetSet);
    if (!source || !target)
        return nxoErrChartIndex;
    if (n < 0)
        n = source->count_;
    if (n > source->count_ || n > target->capacity_
        || std::size_t(target->capacity_) * std::size_t(target->channelCount_)
               < std::size_t(n) * std::size_t(source->channelCount_))
        return nxoErrChartIndex;
    target->signature_ = source->signature_;
    target->channelCount_ = source->channelCount_;
    target->count_ = std::int16_t(n);
    std::memmove(target->values_, source->values_,
                 std::size_t(n) * std::size_t(source->channelCount_) * sizeof(double));
    return nxoNoErr;
}

// Copies the source's channelCount_ values of patch a over patch b. The target needs at least that
// many channels, and any further channels of patch b keep their values.
NxoErr nxoCopyChartPatchValues(const TestChartDataInterface* sourceSet, int a, TestChartDataInterface* targetSet, int b)
{
    const TestChartDataImplementation* source = nxoChartImpl(sourceSet);
    TestChartDataImplementation* target = nxoChartImpl(targetSet);
    if (!source || !target || !source->validIndex(a) || !target->validIndex(b)
        || target->channelCount_ < source->channelCount_)
        return nxoErrChartIndex;
    std::memmove(target->patchValues(b), source->patchValues(a), std::size_t(source->channelCount_) * sizeof(double));
    return nxoNoErr;
}

NxoErr nxoCopyChartCorners(const TestChartDataInterface* sourceSet, TestChartDataInterface* targetSet)
{
    const TestChartDataImplementation* source = nxoChartImpl(sourceSet);
    TestChartDataImplementation* target = nxoChartImpl(targetSet);
    if (!source || !target || source->count_ != target->count_)
        return nxoErrChartIndex;
    std::memcpy(target->corners_, source->corners_, sizeof target->corners_);
    return nxoNoErr;
}

// A null set or one of another implementation gets no error, and out is left as it was; the id
// accessors below return an error in that case instead.
NxoErr nxoChartPatchPosition(const TestChartDataInterface* set, int index, std::int16_t* out)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl)
        return nxoNoErr;
    if (!impl->validIndex(index) || !out)
        return nxoErrChartIndex;
    *out = impl->patches_[index].position;
    return nxoNoErr;
}

NxoErr nxoSetChartPatchPosition(TestChartDataInterface* set, int index, std::int16_t position)
{
    TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl)
        return nxoNoErr;
    if (!impl->validIndex(index))
        return nxoErrChartIndex;
    impl->patches_[index].position = position;
    return nxoNoErr;
}

NxoErr nxoChartPatchId(const TestChartDataInterface* set, int index, std::int32_t* out)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl || !impl->validIndex(index) || !out)
        return nxoErrChartIndex;
    *out = impl->patches_[index].id;
    return nxoNoErr;
}

NxoErr nxoSetChartPatchId(TestChartDataInterface* set, int index, std::int32_t id)
{
    TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl || !impl->validIndex(index))
        return nxoErrChartIndex;
    impl->patches_[index].id = id;
    return nxoNoErr;
}

// A null name clears the stored name. The new copy is made before the old name is freed, so a
// failed copy keeps the old name.
NxoErr nxoSetChartPatchName(TestChartDataInterface* set, int index, const char* name)
{
    TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl)
        return nxoNoErr;
    if (!impl->validIndex(index))
        return nxoErrChartIndex;
    char* copy = nullptr;
    if (name && !(copy = nxoDuplicateText(name)))
        return nxoErrNoMemory;
    nxoFreePtr(impl->patches_[index].name);
    impl->patches_[index].name = copy;
    return nxoNoErr;
}

// Sets of another implementation get "A" and index + 1 in a field of two, e.g. index 4 gives "A
// 5", returned as is. Labels from this implementation have trailing spaces removed.
NxoErr nxoChartPatchName(const TestChartDataInterface* set, int index, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return nxoErrChartCountBad;
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl) {
        std::snprintf(buffer, std::size_t(size), "A%2d", index + 1);
        return nxoNoErr;
    }
    const NxoErr err = impl->patchName(std::int16_t(index), buffer, size);
    std::size_t length = std::strlen(buffer);
    while (length > 0 && buffer[length - 1] == ' ')
        buffer[--length] = '\0';
    return err;
}

// Returns the first patch whose trimmed label equals name exactly, or -1.
int nxoFindChartPatchByName(const TestChartDataInterface* set, const char* name)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl || !name)
        return -1;
    char buffer[100];
    for (int i = 0; i < impl->count_; ++i) {
        nxoChartPatchName(impl, i, buffer, sizeof buffer);
        if (std::strcmp(buffer, name) == 0)
            return i;
    }
    return -1;
}

// Returns the first patch whose every channel is within 1e-6 of values, or -1 when none is. values
// must hold channelCount_ doubles.
int nxoFindChartPatchByValues(const TestChartDataInterface* set, const double* values)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl || !values)
        return -1;
    for (int i = 0; i < impl->count_; ++i) {
        const double* patch = impl->patchValues(i);
        bool equal = true;
        for (int k = 0; k < impl->channelCount_ && equal; ++k)
            equal = std::fabs(patch[k] - values[k]) <= 1e-6;
        if (equal)
            return i;
    }
    return -1;
}

// Adds a zeroed column of capacity_ values and returns it for the caller to fill. The set keeps
// ownership, and the pointer is replaced when enlarge or nxoCopyChartData rebuilds the columns. On
// a lack of memory nothing changes.
double* nxoAddChartColumn(TestChartDataInterface* set, const char* name)
{
    TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl || !name)
        return nullptr;
    auto* columns =
        static_cast<NxoChartColumn*>(nxoAllocPtr(sizeof(NxoChartColumn) * std::size_t(impl->columnCount_ + 1)));
    char* copy = nxoDuplicateText(name);
    double* values = allocZeroedDoubles(std::size_t(impl->capacity_));
    if (!columns || !copy || !values) {
        nxoFreePtr(columns);
        nxoFreePtr(copy);
        nxoFreePtr(values);
        return nullptr;
    }
    if (impl->columnCount_ > 0)
        std::memcpy(columns, impl->columns_, sizeof(NxoChartColumn) * std::size_t(impl->columnCount_));
    columns[impl->columnCount_] = {copy, values};
    // The old array can go after the copy, since its entries now live in the new one.
    nxoFreePtr(impl->columns_);
    impl->columns_ = columns;
    ++impl->columnCount_;
    return values;
}

int nxoChartColumnCount(const TestChartDataInterface* set)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    return impl ? impl->columnCount_ : 0;
}

const char* nxoChartColumnName(const TestChartDataInterface* set, int column)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    return impl && column >= 0 && column < impl->columnCount_ ? impl->columns_[column].name : nullptr;
}

double* nxoChartColumnValues(const TestChartDataInterface* set, int column)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    return impl && column >= 0 && column < impl->columnCount_ ? impl->columns_[column].values : nullptr;
}

// Grows the target by exactly the shortfall first: 12 patches in capacity 12 plus 5 from the
// source give capacity 17. Spectral sources are appended value by value; other colours are
// converted to the target's signature by addColor. Each appended patch takes the source's label as
// its stored name. An error part way leaves the patches appended so far.
NxoErr nxoAppendChartData(TestChartDataInterface* targetSet, const TestChartDataInterface* sourceSet)
{
    TestChartDataImplementation* target = nxoChartImpl(targetSet);
    const TestChartDataImplementation* source = nxoChartImpl(sourceSet);
    if (!target || !source)
        return nxoErrChartIndex;
    const int missing = source->count_ + target->count_ - target->capacity_;
    if (missing > 0) {
        const NxoErr err = target->enlarge(std::int16_t(missing));
        if (err != nxoNoErr)
            return err;
    }
    const int n = source->count_; // the source may be the target itself
    for (int i = 0; i < n; ++i) {
        nxo::nxoColor color;
        source->getColor(std::int16_t(i), &color);
        const NxoErr err =
            source->signature_ == nxoSigSpectrum ? target->appendValues(color.data()) : target->addColor(color);
        if (err != nxoNoErr)
            return err;
        char name[1024];
        source->patchName(std::int16_t(i), name, sizeof name);
        const NxoErr named = nxoSetChartPatchName(target, target->count_ - 1, name);
        if (named != nxoNoErr)
            return named;
    }
    return nxoNoErr;
}

// Each CR LF pair is stored as one '|', e.g. "a\r\nb" becomes "a|b"; a single CR or LF stays. The
// copy is large enough because the text can only shrink.
NxoErr nxoSetChartIccColorCsv(TestChartDataInterface* set, const char* text)
{
    TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl || !text)
        return nxoErrChartCountBad;
    char* copy = nxoDuplicateText(text);
    if (!copy)
        return nxoErrNoMemory;
    char* out = copy;
    for (const char* in = text; *in; ++in) {
        if (in[0] == '\r' && in[1] == '\n') {
            *out++ = '|';
            ++in;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    const NxoErr err = impl->setKeyword("ICCOLOR_CSV", copy);
    nxoFreePtr(copy);
    return err;
}

// Reverses the storage rule, so every '|' becomes CR LF, also one that was in the original text.
// "a|b" needs 3 + 1 + 1 = 5 bytes. The buffer comes from nxoAllocPtr and goes to the caller.
char* nxoChartIccColorCsv(const TestChartDataInterface* set)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl)
        return nullptr;
    const char* stored = impl->keyword("ICCOLOR_CSV", nullptr);
    if (!stored)
        return nullptr;
    std::size_t bars = 0;
    for (const char* p = stored; *p; ++p)
        bars += *p == '|';
    auto* text = static_cast<char*>(nxoAllocPtr(std::strlen(stored) + bars + 1));
    if (!text)
        return nullptr;
    char* out = text;
    for (const char* p = stored; *p; ++p) {
        if (*p == '|') {
            *out++ = '\r';
            *out++ = '\n';
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
    return text;
}

const NxoParamTree* nxoChartKeywords(const TestChartDataInterface* set)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    return impl ? impl->keywords_ : nullptr;
}

// The returned set stays owned by set.
TestChartDataImplementation* nxoChartEmissionSet(const TestChartDataInterface* set)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    return impl ? impl->emission_ : nullptr;
}

TestChartDataImplementation* nxoChartReferenceSet(const TestChartDataInterface* set)
{
    const TestChartDataImplementation* impl = nxoChartImpl(set);
    return impl ? impl->reference_ : nullptr;
}

// The set takes ownership of reference, and null clears the link. Passing its current reference
// keeps that set alive. For a set of another implementation, reference is deleted at once.
void nxoSetChartReferenceSet(TestChartDataInterface* set, TestChartDataImplementation* reference)
{
    TestChartDataImplementation* impl = nxoChartImpl(set);
    if (!impl) {
        delete reference;
        return;
    }
    if (impl->reference_ != reference)
        delete impl->reference_;
    impl->reference_ = reference;
}
