// Typed access to the entries of a parameter tree: texts, booleans,
// integers, doubles (kept as texts), number lists, blobs and string lists.
// A getter returns the default it is given when the entry is absent or
// cannot be read as the type asked for. Numbers are written and read in the
// "C" locale.
#pragma once

#include "foundation/NxoParamTree.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Most numbers a number list holds (a spectrum: 380 nm to 730 nm in 10 nm steps).
constexpr int nxoParamListMax = 36;

// The integer rule of the tree: blanks around, an optional sign and decimal
// digits whose value fits in 32 bits. 1 and the value on success, else 0.
int nxoParamParseInt(const char* text, std::int32_t* value);

NxoErr nxoParamSetText(NxoParamTree* tree, const char* name, const char* text);
// The text of a string entry; def for any other entry.
const char* nxoParamGetText(const NxoParamTree* tree, const char* name, const char* def);
// Copies the text (or def, or "" for a null def) into destination (size
// bytes): 0, 21002 when it does not fit (destination then empty), nothing
// for a null destination.
NxoErr nxoParamGetTextCopy(const NxoParamTree* tree, const char* name, char* destination, std::size_t size,
                           const char* def);
NxoErr nxoParamSetText(NxoParamTree* tree, const std::string& name, const std::string& text);
std::string nxoParamGetText(const NxoParamTree* tree, const std::string& name, const std::string& def);

NxoErr nxoParamSetBool(NxoParamTree* tree, const char* name, int flag);
// A boolean entry gives its value; a string entry gives 1 for "true"/"yes"
// (any case) or "1", 0 for "false"/"no" (any case) or "0", otherwise what
// nxoParamGetInt gives; any other entry what nxoParamGetInt gives.
int nxoParamGetBool(const NxoParamTree* tree, const char* name, int def);

NxoErr nxoParamSetInt(NxoParamTree* tree, const char* name, std::int32_t value);
// Boolean and integer entries give their value, a string entry its value by
// nxoParamParseInt; def otherwise.
std::int32_t nxoParamGetInt(const NxoParamTree* tree, const char* name, std::int32_t def);

// Stored as the string of printf "%.18g".
NxoErr nxoParamSetDouble(NxoParamTree* tree, const char* name, double value);
// Only a string entry that holds a finite number is read (scanf "%lf");
// def otherwise.
double nxoParamGetDouble(const NxoParamTree* tree, const char* name, double def);
// For readers that refuse what does not read: true when the entry is absent
// (value unchanged) or a string that holds a finite number (value set);
// false for any other entry (value unchanged).
bool nxoParamReadDouble(const NxoParamTree* tree, const char* name, double* value);
// Entries "0", "1", ...; the setter stops at the first failure, the getter
// keeps each value as the default of its own entry. The reader, for readers
// that refuse what does not read, reads each entry as nxoParamReadDouble
// does: false at the first that is no finite number (values before it set).
NxoErr nxoParamSetIndexedDoubles(NxoParamTree* tree, int count, const double* values);
void nxoParamGetIndexedDoubles(const NxoParamTree* tree, int count, double* values);
bool nxoParamReadIndexedDoubles(const NxoParamTree* tree, int count, double* values);

// One string entry "[v0, v1, ...];" with "%.15lg" (or "%.4f" when
// shortFormat is non-zero); "[];" for no values. At most 36 values are
// stored: with more, the first 36 and 20003.
NxoErr nxoParamSetDoubleList(NxoParamTree* tree, const char* name, const double* values, int count, int shortFormat);
NxoErr nxoParamSetIntList(NxoParamTree* tree, const char* name, const std::int32_t* values, int count);
// count: the size of values on entry, the numbers stored on return. The
// numbers read are copied (at most count), the rest of values is set to 0;
// reading stops at a number that is not finite.
// 20003 when the entry is absent or not a string, or the number read differs
// from the array size.
NxoErr nxoParamGetDoubleList(const NxoParamTree* tree, const char* name, int* count, double* values);
NxoErr nxoParamGetIntList(const NxoParamTree* tree, const char* name, int* count, std::int32_t* values);
// Exactly 36 numbers, else 20003.
NxoErr nxoParamGetSpectrum(const NxoParamTree* tree, const char* name, double* values);

// A copy of the bytes, stored as type 6.
NxoErr nxoParamSetBlob(NxoParamTree* tree, const char* name, const void* bytes, std::uint32_t length);
// The bytes of a blob entry and their length; null and 0 otherwise.
const void* nxoParamGetBlob(const NxoParamTree* tree, const char* name, std::uint32_t* length);

// A group of that name holding "VECTORSIZE" and "ENTRY0", "ENTRY1", ...
NxoErr nxoParamSetStringList(NxoParamTree* tree, const char* name, const std::vector<std::string>& list);
std::vector<std::string> nxoParamGetStringList(const NxoParamTree* tree, const char* name);
