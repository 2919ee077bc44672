// The parameter tree: an ordered list of named, typed entries, where a group
// entry holds a child tree. Settings, measurement options and engine
// parameters are kept in it and stored as parameter text (NxoParamText.h).
//
// The tree owns its entry names, string values, blob values and child groups.
// A null tree answers queries as an empty tree. Names are compared exactly;
// setting an existing name replaces its entry in place.
#pragma once

#include "foundation/NxoResult.h"

#include <cstdint>

// Type of an entry.
using NxoParamType = int;
constexpr NxoParamType nxoParamString = 1;  // NUL-terminated text owned by the tree
constexpr NxoParamType nxoParamBool = 2;    // 0 or 1, stored directly
constexpr NxoParamType nxoParamInt = 3;     // signed 32-bit integer, stored directly
constexpr NxoParamType nxoParamGroup = 4;   // child NxoParamTree owned by the tree
constexpr NxoParamType nxoParamPrivate = 5; // any pointer-sized value, never written to text
constexpr NxoParamType nxoParamBlob = 6;    // block: 32-bit byte count, then the bytes

// A value as the tree stores it: pointer-sized, read according to the type.
using NxoParamValue = std::intptr_t;

struct NxoParamEntry {
    char* name;
    NxoParamType type;
    NxoParamValue value;
};

struct NxoParamTree {
    int lineMode; // reading mode: values are the rest of their line, no "=" between
    int count;
    int capacity;
    NxoParamEntry* entries;
    // Positions of the entries by name, made by the first look-up in a
    // large tree and dropped when an entry is taken out (null meanwhile).
    void* nameIndex;
};

// Slots added when the entry array is full (at least; a large array doubles).
constexpr int nxoParamTreeGrowth = 20;

// Null when out of memory.
NxoParamTree* nxoParamTreeNew();
void nxoParamTreeSetLineMode(NxoParamTree* tree, int flag);
// Frees every entry and the tree; child groups are disposed the same way when
// recursive is non-zero and left alone otherwise.
void nxoParamTreeDispose(NxoParamTree* tree, int recursive);

int nxoParamTreeCount(const NxoParamTree* tree);
// 0 / null for an index out of range.
NxoParamType nxoParamTreeEntryType(const NxoParamTree* tree, int index);
const char* nxoParamTreeEntryName(const NxoParamTree* tree, int index);
NxoParamValue nxoParamTreeEntryValue(const NxoParamTree* tree, int index);

// Index of the first entry named name, -1 when absent.
int nxoParamTreeFind(const NxoParamTree* tree, const char* name);
NxoParamType nxoParamTreeTypeOf(const NxoParamTree* tree, const char* name);
NxoParamValue nxoParamTreeValueOf(const NxoParamTree* tree, const char* name);
int nxoParamExists(const NxoParamTree* tree, const char* name);

// Appends an entry or replaces the value of the existing one. A string value
// is copied; a group or blob value becomes the tree's. The replaced string,
// blob or group is freed after the new value is stored, so a value may be set
// from its own old text. 20003 for a null tree or name, a null string or an
// unknown type; 21002 when the array cannot grow or a copy cannot be made.
NxoErr nxoParamTreeSet(NxoParamTree* tree, const char* name, NxoParamType type, NxoParamValue value);
// Frees the entry with its value (a group with everything in it); later
// entries move up. 20202 when absent.
NxoErr nxoParamTreeDelete(NxoParamTree* tree, const char* name);
// Takes the entry out without freeing its value, which passes to the caller
// (fetch it before). 20202 when absent.
NxoErr nxoParamTreeDetach(NxoParamTree* tree, const char* name);

using NxoParamVisitor = NxoErr (*)(void* userData, const char* name, NxoParamType type, NxoParamValue value);
// Calls visit for each entry in order until one returns non-zero; returns that.
NxoErr nxoParamTreeForEach(const NxoParamTree* tree, NxoParamVisitor visit, void* userData);

// The group of that name; an absent name or an entry of another type gets a
// new empty group in its place. Null when out of memory or for a null tree.
NxoParamTree* nxoParamTreeGroup(NxoParamTree* tree, const char* name);
// The group, or null when absent or not a group.
NxoParamTree* nxoParamTreeFindGroup(const NxoParamTree* tree, const char* name);
// Copies every entry of source into target with nxoParamTreeSet semantics
// (texts and blobs as new copies); groups only when recursive. The first
// failure ends the copy and is returned.
NxoErr nxoParamTreeCopy(const NxoParamTree* source, NxoParamTree* target, int recursive);
