// The colour data set: one measured or target chart as a list of patches,
// each with the values of one colour space (device, colorimetric or a
// 36-band spectrum), a name, a free position number and an id, plus header
// keywords, the print-characterisation parameter record, an optional
// emission (illuminant) set, an optional reference set and optional extra
// value columns. The chart text formats, the CxF import and the converters
// exchange colour data as data sets.
//
// The set is reached through the abstract TestChartDataInterface and the
// nxo... free functions below; every free function first checks that it was
// given a TestChartDataImplementation and answers other objects with the
// code named beside it. Patch indices are 16-bit; a set holds at most
// nxoChartMaxPatches patches.
#pragma once

#include "colour/NxoColorConversion.h"
#include "colour/NxoColorObjects.h"
#include "colour/NxoSignatures.h"
#include "foundation/NxoResult.h"

#include <cstdint>

struct NxoParamTree;

constexpr NxoErr nxoErrChartCountBad = 20003;        // setCount above the capacity, bad argument
constexpr NxoErr nxoErrChartTooManyChannels = 20107; // setValues / getValues on more than 10 channels
constexpr NxoErr nxoErrChartIndex = 20703;           // bad index, set full, counts differ, not a data set
constexpr NxoErr nxoErrChartKind = 21515;            // an object that is not a colour data set

constexpr std::int16_t nxoChartMaxPatches = 32767;
constexpr std::uint32_t nxoChartKind = 7;
constexpr int nxoChartCornerCount = 8; // black, white, red, green, blue, cyan, magenta, yellow

// Print characterisation's parameter record, embedded in every set.
struct TestChartDataParameters {
    std::int32_t mode = 0;
    std::int32_t firstBlockOn = 0;
    double first[10] = {};
    std::int32_t secondBlockOn = 0;
    double second[8] = {};
    std::int32_t secondInt = 0;
    std::int32_t option = 0;
    std::int32_t firstInt = 0;
    nxo::nxoColor referenceColor1;
    nxo::nxoColor referenceColor2;
    double primaryDeviceValues[40] = {};
    double primaryColorValues[30] = {};
    std::int16_t tail = 0;

    void reset(std::int32_t newMode, std::int32_t firstOn, std::int32_t secondOn, std::int32_t type);
};

struct NxoChartPatch {
    char* name; // owned, null when the patch has no name
    std::int16_t position;
    std::int32_t id;
};

struct NxoChartColumn {
    char* name;     // owned
    double* values; // owned, one per patch slot (the set's capacity)
};

class TestChartDataInterface {
public:
    virtual ~TestChartDataInterface() = default;
    virtual NxoErr checkKind() const = 0;
    virtual NxoErr enlarge(std::int16_t n) = 0;
    virtual NxoErr addColor(const nxo::nxoColorBase& color) = 0;
    virtual NxoErr addValues(const NxoColorValues& record) = 0;
    virtual NxoErr appendValues(const double* values) = 0;
    virtual NxoErr insertAt(std::int16_t index, const double* values) = 0;
    virtual NxoErr removeAt(std::int16_t index) = 0;
    virtual NxoErr setColor(std::int16_t index, const nxo::nxoColorBase& color) = 0;
    virtual NxoErr setValues(std::int16_t index, const double* values) = 0;
    virtual NxoErr setValuesAny(std::int16_t index, const double* values) = 0;
    virtual NxoErr getColor(std::int16_t index, nxo::nxoColor* color) const = 0;
    virtual NxoErr getValues(std::int16_t index, double* out) const = 0;
    virtual NxoErr getValuesAny(std::int16_t index, double* out) const = 0;
    virtual std::int16_t capacity() const = 0;
    virtual std::int16_t count() const = 0;
    virtual std::int16_t rowLength() const = 0;
    virtual std::int16_t rowCount() const = 0;
    virtual NxoSignature signature() const = 0;
    virtual NxoErr setCount(std::int16_t n) = 0;
    virtual NxoErr setRowLength(std::int16_t n) = 0;
    virtual NxoErr convertTo(NxoSignature signature) = 0;
    virtual TestChartDataParameters* parameters() = 0;
    virtual NxoErr resetParameters(std::int32_t mode, std::int32_t first, std::int32_t second, std::int32_t type) = 0;
    virtual NxoErr setOption(std::int32_t value) = 0;
    virtual NxoErr setReferenceColors(const nxo::nxoColor& color1, const nxo::nxoColor& color2) = 0;
    virtual std::int32_t option() const = 0;
    virtual NxoErr patchName(std::int16_t index, char* buffer, int size) const = 0;
    virtual NxoErr setKeyword(const char* name, const char* text) = 0;
    virtual const char* keyword(const char* name, const char* fallback) const = 0;
    virtual int isChartIso12642() const = 0;
    virtual int isChartIso126422() const = 0;
    virtual int isChartEci2002() const = 0;
    virtual int isChartFograMediaWedge() const = 0;
    virtual int isEmission() const = 0;
};

class TestChartDataImplementation : public TestChartDataInterface {
public:
    ~TestChartDataImplementation() override;

    NxoErr checkKind() const override;
    NxoErr enlarge(std::int16_t n) override;
    NxoErr addColor(const nxo::nxoColorBase& color) override;
    NxoErr addValues(const NxoColorValues& record) override;
    NxoErr appendValues(const double* values) override;
    NxoErr insertAt(std::int16_t index, const double* values) override;
    NxoErr removeAt(std::int16_t index) override;
    NxoErr setColor(std::int16_t index, const nxo::nxoColorBase& color) override;
    NxoErr setValues(std::int16_t index, const double* values) override;
    NxoErr setValuesAny(std::int16_t index, const double* values) override;
    NxoErr getColor(std::int16_t index, nxo::nxoColor* color) const override;
    NxoErr getValues(std::int16_t index, double* out) const override;
    NxoErr getValuesAny(std::int16_t index, double* out) const override;
    std::int16_t capacity() const override { return capacity_; }
    std::int16_t count() const override { return count_; }
    std::int16_t rowLength() const override { return rowLength_; }
    std::int16_t rowCount() const override;
    NxoSignature signature() const override { return signature_; }
    NxoErr setCount(std::int16_t n) override;
    NxoErr setRowLength(std::int16_t n) override;
    NxoErr convertTo(NxoSignature signature) override;
    TestChartDataParameters* parameters() override { return &parameters_; }
    NxoErr resetParameters(std::int32_t mode, std::int32_t first, std::int32_t second, std::int32_t type) override;
    NxoErr setOption(std::int32_t value) override;
    NxoErr setReferenceColors(const nxo::nxoColor& color1, const nxo::nxoColor& color2) override;
    std::int32_t option() const override { return parameters_.option; }
    NxoErr patchName(std::int16_t index, char* buffer, int size) const override;
    NxoErr setKeyword(const char* name, const char* text) override;
    const char* keyword(const char* name, const char* fallback) const override;
    int isChartIso12642() const override;
    int isChartIso126422() const override;
    int isChartEci2002() const override;
    int isChartFograMediaWedge() const override;
    int isEmission() const override;

    // Fields, in the record's order. The free functions of the data-set
    // files work on them directly.
    std::uint32_t kind_ = nxoChartKind;
    NxoSignature signature_ = 0;
    std::int16_t channelCount_ = 0;
    std::int16_t count_ = 0;
    std::int16_t capacity_ = 0;
    std::int16_t rowLength_ = 0;
    std::int16_t sortChannel_ = -1;
    std::int16_t corners_[nxoChartCornerCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    NxoParamTree* keywords_ = nullptr;
    double* values_ = nullptr;
    NxoChartPatch* patches_ = nullptr;
    TestChartDataImplementation* emission_ = nullptr;
    TestChartDataImplementation* reference_ = nullptr;
    TestChartDataParameters parameters_;
    std::int32_t columnCount_ = 0;
    NxoChartColumn* columns_ = nullptr;

    bool validIndex(int index) const { return index >= 0 && index < count_; }
    double* patchValues(int index) const { return values_ + std::size_t(index) * std::size_t(channelCount_); }
    void clearCorners();
    // Frees the value block, every name of the capacity's records and the records.
    void freePatchStorage();
    void freeColumns();
    // Grows count by one with an initialised patch at index (the patches from
    // index up move one slot up); the set must have room.
    void openSlot(int index);
};

// The implementation behind an interface pointer, or null for another object.
TestChartDataImplementation* nxoChartImpl(TestChartDataInterface* set);
const TestChartDataImplementation* nxoChartImpl(const TestChartDataInterface* set);

// The row length the factory chooses for a patch count.
std::int16_t nxoDefaultChartRowLength(int count);

// A new set of count zeroed patches (null when memory is short or count is
// outside 0..32767); rowLength 0 or below picks nxoDefaultChartRowLength.
TestChartDataImplementation* nxoCreateChartData(NxoSignature signature, int count, int rowLength);
void nxoDeleteChartData(TestChartDataInterface* set);
void nxoReleaseChartData(TestChartDataInterface** holder);
double* nxoChartValueBlock(TestChartDataInterface* set);
TestChartDataImplementation* nxoCloneChartData(const TestChartDataInterface* set);

NxoErr nxoCopyChartData(const TestChartDataInterface* source, TestChartDataInterface* target);
NxoErr nxoCopyChartAttributes(const TestChartDataInterface* source, TestChartDataInterface* target);
NxoErr nxoCopyChartKeywords(const TestChartDataInterface* source, TestChartDataInterface* target);
NxoErr nxoCopyChartValues(const TestChartDataInterface* source, TestChartDataInterface* target, int n);
NxoErr nxoCopyChartPatchValues(const TestChartDataInterface* source, int a, TestChartDataInterface* target, int b);
NxoErr nxoCopyChartCorners(const TestChartDataInterface* source, TestChartDataInterface* target);

NxoErr nxoChartPatchPosition(const TestChartDataInterface* set, int index, std::int16_t* out);
NxoErr nxoSetChartPatchPosition(TestChartDataInterface* set, int index, std::int16_t position);
NxoErr nxoChartPatchId(const TestChartDataInterface* set, int index, std::int32_t* out);
NxoErr nxoSetChartPatchId(TestChartDataInterface* set, int index, std::int32_t id);
NxoErr nxoSetChartPatchName(TestChartDataInterface* set, int index, const char* name);
// The stored name or the generated label, trailing blanks removed.
NxoErr nxoChartPatchName(const TestChartDataInterface* set, int index, char* buffer, int size);
int nxoFindChartPatchByName(const TestChartDataInterface* set, const char* name);
int nxoFindChartPatchByValues(const TestChartDataInterface* set, const double* values);

// The new column's values (one zero per patch slot), or null.
double* nxoAddChartColumn(TestChartDataInterface* set, const char* name);
int nxoChartColumnCount(const TestChartDataInterface* set);
const char* nxoChartColumnName(const TestChartDataInterface* set, int column);
double* nxoChartColumnValues(const TestChartDataInterface* set, int column);

NxoErr nxoAppendChartData(TestChartDataInterface* target, const TestChartDataInterface* source);

// Keyword "ICCOLOR_CSV": CR LF pairs stored as "|", given back as CR LF (a
// new block for nxoFreePtr).
NxoErr nxoSetChartIccColorCsv(TestChartDataInterface* set, const char* text);
char* nxoChartIccColorCsv(const TestChartDataInterface* set);

// The keyword tree (null until the first keyword is set).
const NxoParamTree* nxoChartKeywords(const TestChartDataInterface* set);
TestChartDataImplementation* nxoChartEmissionSet(const TestChartDataInterface* set);
TestChartDataImplementation* nxoChartReferenceSet(const TestChartDataInterface* set);
// Replaces the reference set (the set takes it over).
void nxoSetChartReferenceSet(TestChartDataInterface* set, TestChartDataImplementation* reference);
