/*
 * Lists folders through POSIX opendir and readdir: an NxoFolderList handle holds the open stream
 * and the folder's absolute path, which prefixes each returned entry. nextEntry is the single
 * reader; it skips "." and "..", marks dot-names hidden and flags whatever stat reports as a
 * directory. walk opens a fresh handle per folder, filters entries with counts and recurses.
 * nxoListFolder walks twice: first it counts to size a block of 1024-byte slots, then it fills
 * that block.
 */
#include "foundation/NxoFolderList.h"

#include "foundation/NxoFolders.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>

struct NxoFolderList {
    DIR* search = nullptr;
    std::string folder;
};

namespace {

// Deep enough for any real tree; guards against pathological nesting.
constexpr int maxDepth = 256;

bool isDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The next entry's name and attributes; false at the end.
bool nextEntry(NxoFolderList* list, std::string* name, std::uint32_t* attributes)
{
    for (;;) {
        // readdir returns null both at the end and on failure; clearing errno first lets callers
        // tell the two apart.
        errno = 0;
        const dirent* entry = readdir(list->search);
        if (entry == nullptr)
            return false;
        if (isDotEntry(entry->d_name))
            continue;
        *name = entry->d_name;
        *attributes = entry->d_name[0] == '.' ? nxoAttributeHidden : 0;
        // Joining to "/" drops the extra separator, giving "/etc" rather than "//etc".
        const std::string full = list->folder + (list->folder == "/" ? "" : "/") + *name;
        struct stat info;
        // Links count as what they point to, but only real folders are descended into (see below).
        if (stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            *attributes |= nxoAttributeFolder;
        return true;
    }
}

std::string entryPath(const NxoFolderList* list, const std::string& name)
{
    return list->folder + (list->folder == "/" ? "" : "/") + name;
}

// lstat does not follow links, so a link to a folder is flagged as a folder by nextEntry yet never
// descended into, which keeps link cycles from looping the walk.
bool isRealFolder(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Example: under flags 2, a hidden folder ".cache" fails the hidden test and is not visited, yet
// with flag 1 added its contents are still walked, since descent does not consult this test.
bool counts(std::uint32_t attributes, std::uint16_t flags)
{
    return (!(attributes & nxoAttributeFolder) || (flags & nxoListIncludeFolders))
           && (!(attributes & nxoAttributeHidden) || (flags & nxoListIncludeHidden));
}

// Visits every entry that counts (and descends when asked); visit returns
// false to stop. Returns 0, or the error that ended the walk.
template <typename Visit>
NxoErr walk(const std::string& folder, std::uint16_t flags, int depth, Visit& visit)
{
    // More than 256 nested levels end the whole walk with this error, as each level passes it
    // upward.
    if (depth > maxDepth)
        return nxoErrBadArgument;
    NxoFolderList* list = nullptr;
    if (const NxoErr err = nxoOpenFolderList(folder.c_str(), &list))
        return err;
    NxoErr result = nxoNoErr;
    std::string name;
    std::uint32_t attributes = 0;
    while (result == nxoNoErr && nextEntry(list, &name, &attributes)) {
        const std::string path = entryPath(list, name);
        // A false from visit ends only this folder's loop while the levels above carry on, so a
        // visitor that wants to stop must keep returning false. Visiting an entry before its
        // contents puts a sub-folder's listing right after its own slot.
        if (counts(attributes, flags) && !visit(path))
            break;
        if ((flags & nxoListDescend) && (attributes & nxoAttributeFolder) && isRealFolder(path))
            result = walk(path, flags, depth + 1, visit);
    }
    nxoCloseFolderList(list);
    return result;
}

} // namespace

NxoErr nxoOpenFolderList(const char* folder, NxoFolderList** list)
{
    if (folder == nullptr || list == nullptr)
        return nxoErrBadArgument;
    *list = nullptr;
    auto* made = new (std::nothrow) NxoFolderList;
    if (made == nullptr)
        return nxoErrNoMemory;
    made->search = opendir(folder);
    if (made->search == nullptr) {
        const NxoErr err = nxoLastOSError(false);
        delete made;
        return err;
    }
    char full[4096];
    made->folder = nxoFullPath(folder, full, sizeof full) == nxoNoErr ? full : folder;
    *list = made;
    return nxoNoErr;
}

NxoErr nxoNextFolderEntryWithAttributes(NxoFolderList* list, char* path, std::size_t size, std::uint32_t* attributes)
{
    if (list == nullptr || path == nullptr)
        return nxoErrBadArgument;
    std::string name;
    std::uint32_t found = 0;
    // The errno left by readdir tells a read error from nxoEndOfListing; an entry whose path does
    // not fit is still consumed.
    if (!nextEntry(list, &name, &found))
        return errno != 0 ? nxoErrnoToCode(errno) : nxoEndOfListing;
    if (const NxoErr err = nxoStrCopy(path, size, entryPath(list, name).c_str()))
        return err;
    if (attributes != nullptr)
        *attributes = found;
    return nxoNoErr;
}

NxoErr nxoNextFolderEntry(NxoFolderList* list, char* path, std::size_t size)
{
    return nxoNextFolderEntryWithAttributes(list, path, size, nullptr);
}

std::size_t nxoCountFolderEntries(NxoFolderList* list)
{
    if (list == nullptr)
        return 0;
    std::size_t count = 0;
    std::string name;
    std::uint32_t attributes = 0;
    while (nextEntry(list, &name, &attributes))
        ++count;
    // Rewinding restarts at the first entry, not where counting began: after reading 2 of 5
    // entries this returns 3, and the next read gives the first entry again.
    rewinddir(list->search);
    return count;
}

void nxoCloseFolderList(NxoFolderList* list)
{
    if (list == nullptr)
        return;
    closedir(list->search);
    delete list;
}

NxoErr nxoCountFolder(const char* folder, std::size_t* count, std::uint16_t flags)
{
    if (folder == nullptr || count == nullptr)
        return nxoErrBadArgument;
    std::size_t n = 0;
    auto visit = [&n](const std::string&) {
        ++n;
        return true;
    };
    // n is reported even when the walk fails, as the count reached so far.
    const NxoErr err = walk(folder, flags, 0, visit);
    *count = n;
    return err;
}

NxoErr nxoListFolder(const char* folder, std::size_t* count, char** block, std::uint16_t flags)
{
    if (folder == nullptr || count == nullptr || block == nullptr)
        return nxoErrBadArgument;
    *count = 0;
    *block = nullptr;
    char full[nxoListingSlot];
    // Resolving the path once keeps both passes on the same absolute folder.
    if (const NxoErr err = nxoFullPath(folder, full, sizeof full))
        return err;
    std::size_t capacity = 0;
    if (const NxoErr err = nxoCountFolder(full, &capacity, flags))
        return err;
    char* slots = static_cast<char*>(nxoAllocPtr(capacity * nxoListingSlot));
    if (slots == nullptr)
        return nxoErrNoMemory;
    std::size_t stored = 0;
    NxoErr tooLong = nxoNoErr;
    auto visit = [&](const std::string& path) {
        if (tooLong != nxoNoErr || stored == capacity)
            return false; // a path too long, or the folder grew since it was counted
        tooLong = nxoStrCopy(slots + stored * nxoListingSlot, nxoListingSlot, path.c_str());
        if (tooLong != nxoNoErr)
            return false;
        ++stored;
        return true;
    };
    NxoErr err = walk(full, flags, 0, visit);
    // If the folder shrank between the passes, stored ends below capacity and count reports only
    // stored. A walk error takes precedence over a path that did not fit.
    if (err == nxoNoErr)
        err = tooLong;
    if (err != nxoNoErr) {
        nxoFreePtr(slots);
        return err;
    }
    *count = stored;
    *block = slots;
    return nxoNoErr;
}

NxoErr nxoListFolderFlat(const char* folder, std::size_t* count, char** block)
{
    return nxoListFolder(folder, count, block, nxoListIncludeFolders | nxoListIncludeHidden);
}
