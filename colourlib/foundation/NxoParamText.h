// The parameter text: how a parameter tree is written and read.
//
// One entry per line, the line end of the platform (nxoLineEnd) after each:
//   d TABs, name, " = ", value
// where d is the depth of the entry's group (0 at the top). A name is written
// between double quotes when it is empty, holds a blank, TAB, line end,
// double quote or backslash, begins with "#" or is "}"; inside quotes a
// backslash comes before every double quote and backslash. Values:
//   string   "text" with the same escapes
//   boolean  true | false
//   integer  decimal
//   group    "{", line end, the child's entries at depth d + 1, d TABs, "}"
// Private values are skipped; a blob stops the writing with 20003.
//
// The reader takes tokens: blanks, TABs and line ends separate them, "#"
// starts a comment up to the line end, a double quote starts a quoted token
// (backslash escapes the next byte). An unquoted "}" name ends the current
// group. A quoted value is a string; unquoted "{" opens a group (an existing
// group of that name is merged into); true / false in any letter case are
// booleans; a decimal that fits in 32 bits is an integer; anything else is a
// string. The first failed read, a read of other than one byte or a NUL byte
// ends the input: an entry whose value was complete is kept, a cut-off one is
// not. In line mode there is no "=" and every value is the rest of its line,
// kept as a string.
//
// Groups nest at most nxoParamMaxDepth levels below the top; deeper text
// stops the reading (and the writing of such a tree) with 20003.
#pragma once

#include "foundation/NxoFile.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoParamTree.h"

#include <cstddef>

constexpr int nxoParamMaxDepth = 64;

// Takes byteCount bytes; reports what it took through written.
using NxoParamSink = NxoErr (*)(void* userData, std::size_t byteCount, std::size_t* written, const void* bytes);
// Gives up to byteCount bytes; reports what it gave through got.
using NxoParamSource = NxoErr (*)(void* userData, std::size_t byteCount, std::size_t* got, void* bytes);

// A non-zero sink result stops the writing and is returned; what was written
// so far stays.
NxoErr nxoParamTreeWriteEntries(const NxoParamTree* tree, NxoParamSink sink, void* userData);
// Opens path for writing (truncating), writes, closes.
NxoErr nxoParamTreeWriteFile(const NxoParamTree* tree, const char* path);
NxoErr nxoParamTreeWriteToFile(const NxoParamTree* tree, NxoFile file);
// The whole text in a new fixed block (nxoFreePtr) with a NUL after it.
NxoErr nxoParamTreeWriteText(const NxoParamTree* tree, char** block);
// The same in a new movable block, handed over unlocked.
NxoErr nxoParamTreeWriteHandle(const NxoParamTree* tree, NxoHandle* handle);

// Adds or replaces entries of tree. End of input is success; entries stored
// before an error stay. 20214 for a token other than "=" after a name, 20215
// when a token cannot grow, 21002 when an entry cannot be stored, 20003 for
// groups nested too deep.
NxoErr nxoParamReadEntries(NxoParamTree* tree, NxoParamSource source, void* userData);
NxoErr nxoParamTreeReadFile(NxoParamTree* tree, const char* path);
NxoErr nxoParamTreeReadFromFile(NxoParamTree* tree, NxoFile file);
NxoErr nxoParamTreeReadText(NxoParamTree* tree, const void* bytes, std::size_t length);
NxoErr nxoParamTreeReadHandle(NxoParamTree* tree, NxoHandle handle);
