// Folder chains and path derivations. Paths use "/"; the process's current
// directory is never changed.
#pragma once

#include "foundation/NxoResult.h"

#include <cstddef>

// Makes a folder with every missing parent: 0, or -1 when it cannot be made
// (a path without a separator is not shortened further).
int nxoCreateFolders(const char* path);
// Removes path (or its folder when path does not exist) and the folders above
// it while they are empty and longer than root; 0.
NxoErr nxoRemoveEmptyFolders(const char* path, const char* root);
// The absolute, lexically normalised form of path ("." and ".." resolved,
// repeated "/" folded); the text as given when it cannot be made.
NxoErr nxoFullPath(const char* path, char* destination, std::size_t size);
// destination = targetRoot + the folder part of file below base; that folder
// chain is created. 0 when it exists afterwards, 20001 when not, 20003 when
// file does not lie under base or a result does not fit.
NxoErr nxoMirrorFolder(const char* file, const char* base, char* destination, std::size_t size, const char* targetRoot);
// 1 when path lies below folder (ASCII case ignored, at a "/").
int nxoIsInFolder(const char* path, const char* folder);
// folder + "/" (unless it ends with one) + name; 20003 for null or no room.
NxoErr nxoJoinPath(char* destination, std::size_t size, const char* folder, const char* name);
// The folder part of path including its last "/" ("" without one).
NxoErr nxoFolderOfPath(const char* path, char* destination, std::size_t size);
// The bare name when path's folder is the current directory, else the path;
// null when it does not fit.
char* nxoRelativeToCurrentDir(const char* path, char* destination, std::size_t size);
// The first occurrence of the first of / \ ? : ; " that occurs in text.
const char* nxoFindReservedNameChar(const char* text);
