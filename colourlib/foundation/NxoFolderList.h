// Folder listings without changing the current directory. Entries come in
// the system's directory order, "." and ".." left out. Hidden entries are
// those whose name begins with ".".
#pragma once

#include "foundation/NxoResult.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>

struct NxoFolderList;

// The end of a listing: no more entries.
constexpr NxoErr nxoEndOfListing = -ENODATA;

// Listing flags.
constexpr std::uint16_t nxoListDescend = 1;        // descend into sub-folders
constexpr std::uint16_t nxoListIncludeFolders = 2; // list folders themselves
constexpr std::uint16_t nxoListIncludeHidden = 4;  // list hidden entries

// Entry attributes.
constexpr std::uint32_t nxoAttributeHidden = 0x2;
constexpr std::uint32_t nxoAttributeFolder = 0x10;

// Size of one slot of a listing block: one NUL-terminated path.
constexpr std::size_t nxoListingSlot = 1024;

// -errno when the folder cannot be opened, 21002 out of memory.
NxoErr nxoOpenFolderList(const char* folder, NxoFolderList** list);
// path = folder + "/" + name of the next entry; nxoEndOfListing at the end,
// 20003 when the path does not fit in size.
NxoErr nxoNextFolderEntry(NxoFolderList* list, char* path, std::size_t size);
NxoErr nxoNextFolderEntryWithAttributes(NxoFolderList* list, char* path, std::size_t size, std::uint32_t* attributes);
// The number of entries left; the listing then starts again from the first.
std::size_t nxoCountFolderEntries(NxoFolderList* list);
void nxoCloseFolderList(NxoFolderList* list);

// Entries that pass the flags (files always, folders with flag 2, hidden
// entries with flag 4); with flag 1 sub-folders are counted into, whether
// they count themselves or not. Linked folders are not descended into.
NxoErr nxoCountFolder(const char* folder, std::size_t* count, std::uint16_t flags);
// The entries that count, in a fixed block of count x 1024 bytes (one full
// path per slot, nxoFreePtr), each sub-folder's listing after its own
// position; 20003 for null outputs or a path of 1024 bytes or more.
NxoErr nxoListFolder(const char* folder, std::size_t* count, char** block, std::uint16_t flags);
// Every entry of the folder (folders and hidden ones too), no recursion.
NxoErr nxoListFolderFlat(const char* folder, std::size_t* count, char** block);
