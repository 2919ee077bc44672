/*
 * Keeps each tree's entries in one growable array of name/type/value records, appended in order
 * and shifted down on removal, with child groups held as pointers to further trees. Look-ups by
 * name go through nxoParamTreeFind, which scans the array for a small tree and, from 16 entries
 * on, uses a hash map from name to position that is built on first use and stored in the tree's
 * nameIndex field. The map's keys are views of the entry name strings, so appending keeps it valid
 * even when the array moves, while removing an entry discards it until the next look-up rebuilds
 * it. nxoParamTreeSet is where entries are added or replaced; group creation and copying are built
 * on it, and owned strings, blobs and groups are released through freeValue.
 */
#include "foundation/NxoParamTree.h"

#include "foundation/NxoMemory.h"
#include "foundation/NxoParamText.h"
#include "foundation/NxoText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

namespace {

using NameIndex = std::unordered_map<std::string_view, int>;

// Below this many entries a scan is as quick as the index.
constexpr int indexedFrom = 16;

NameIndex* indexOf(const NxoParamTree* tree)
{
    return static_cast<NameIndex*>(tree->nameIndex);
}

void dropIndex(NxoParamTree* tree)
{
    // Deleting a null pointer does nothing in C++, so this may be called whether or not a map
    // exists.
    delete indexOf(tree);
    tree->nameIndex = nullptr;
}

// The index of a large tree, made on first use; null for a small tree or
// without memory (look-ups then scan).
NameIndex* nameIndex(const NxoParamTree* tree)
{
    // With 15 entries this returns null and Find scans; from 16 on the map is built from all
    // entries at once.
    if (tree->count < indexedFrom)
        return nullptr;
    if (tree->nameIndex != nullptr)
        return indexOf(tree);
    try {
        auto index = std::make_unique<NameIndex>();
        index->reserve(static_cast<std::size_t>(tree->capacity));
        // emplace does not overwrite, so if two entries share a name the map keeps the lower
        // position, matching the first-match rule of the scan.
        for (int i = 0; i < tree->count; ++i)
            index->emplace(tree->entries[i].name, i);
        // The index belongs to the tree even when the tree is reached as const.
        const_cast<NxoParamTree*>(tree)->nameIndex = index.release();
    } catch (const std::bad_alloc&) {
        // A failed build leaves nameIndex null, so the next look-up tries again.
        return nullptr;
    }
    return indexOf(tree);
}

// Keeps an existing index up to date with an appended entry.
void indexAppended(NxoParamTree* tree, int index)
{
    if (tree->nameIndex == nullptr)
        return;
    try {
        indexOf(tree)->emplace(tree->entries[index].name, index);
    } catch (const std::bad_alloc&) {
        // Dropping the map is enough: a missing map is rebuilt from the array on the next look-up,
        // whereas a map lacking this entry would report the name absent.
        dropIndex(tree);
    }
}

// Frees what an entry owns. A group goes with everything nested in it.
void freeValue(int type, NxoParamValue value)
{
    // Booleans, integers and private values own nothing and are left alone.
    if (type == nxoParamString || type == nxoParamBlob)
        nxoFreePtr(reinterpret_cast<void*>(value));
    else if (type == nxoParamGroup)
        nxoParamTreeDispose(reinterpret_cast<NxoParamTree*>(value), 1);
}

bool ownsValue(int type)
{
    return type == nxoParamString || type == nxoParamBlob || type == nxoParamGroup;
}

NxoErr grow(NxoParamTree* tree)
{
    if (tree->count < tree->capacity)
        return nxoNoErr;
    // Doubling keeps appending linear in the number of entries.
    const int capacity = tree->capacity + std::max(nxoParamTreeGrowth, tree->capacity);
    auto* entries = static_cast<NxoParamEntry*>(nxoAllocPtr(sizeof(NxoParamEntry) * capacity));
    if (entries == nullptr)
        return nxoErrNoMemory;
    if (tree->count > 0)
        std::memcpy(entries, tree->entries, sizeof(NxoParamEntry) * tree->count);
    nxoFreePtr(tree->entries);
    tree->entries = entries;
    tree->capacity = capacity;
    return nxoNoErr;
}

void removeAt(NxoParamTree* tree, int index)
{
    // Positions after index shift down by one, so the map would be stale.
    dropIndex(tree);
    // Only the name is freed; Delete frees the value beforehand, Detach hands it to the caller.
    nxoFreePtr(tree->entries[index].name);
    // Example: count 5 and index 1 move the three records at 2 to 4 into 1 to 3.
    std::memmove(tree->entries + index, tree->entries + index + 1,
                 sizeof(NxoParamEntry) * static_cast<std::size_t>(tree->count - index - 1));
    --tree->count;
}

NxoErr copyBlob(NxoParamValue blob, NxoParamValue* copy)
{
    std::uint32_t length = 0;
    // The first four bytes of a blob hold its byte count, so a blob of 10 bytes is a 14-byte block
    // copied whole.
    std::memcpy(&length, reinterpret_cast<const void*>(blob), sizeof length);
    void* block = nxoAllocPtr(sizeof length + length);
    if (block == nullptr)
        return nxoErrNoMemory;
    std::memcpy(block, reinterpret_cast<const void*>(blob), sizeof length + length);
    *copy = reinterpret_cast<NxoParamValue>(block);
    return nxoNoErr;
}

NxoErr copyEntries(const NxoParamTree* source, NxoParamTree* target, int recursive, int depth)
{
    // depth counts nested groups below the top of source; a deeper chain stops the copy with
    // nxoErrBadArgument, and entries copied so far stay in target.
    if (depth > nxoParamMaxDepth)
        return nxoErrBadArgument;
    for (int i = 0; i < nxoParamTreeCount(source); ++i) {
        const NxoParamEntry& e = source->entries[i];
        NxoErr err = nxoNoErr;
        if (e.type == nxoParamGroup) {
            if (!recursive)
                continue;
            // An existing group of that name in target is reused, so groups merge; an entry of
            // another type under that name is replaced by a new empty group.
            NxoParamTree* group = nxoParamTreeGroup(target, e.name);
            err = group == nullptr ? nxoErrNoMemory
                                   : copyEntries(reinterpret_cast<const NxoParamTree*>(e.value), group, 1, depth + 1);
        } else if (e.type == nxoParamBlob) {
            NxoParamValue copy = 0;
            err = copyBlob(e.value, &copy);
            if (err == nxoNoErr) {
                // Set takes over the copy only on success, so it is freed here when Set fails.
                err = nxoParamTreeSet(target, e.name, e.type, copy);
                if (err != nxoNoErr)
                    nxoFreePtr(reinterpret_cast<void*>(copy));
            }
        } else {
            // Strings are duplicated by Set; booleans, integers and private values are copied as
            // the raw value, so a private pointer ends up in both trees.
            err = nxoParamTreeSet(target, e.name, e.type, e.value);
        }
        if (err != nxoNoErr)
            return err;
    }
    return nxoNoErr;
}

} // namespace

NxoParamTree* nxoParamTreeNew()
{
    auto* tree = static_cast<NxoParamTree*>(nxoAllocPtr(sizeof(NxoParamTree)));
    if (tree == nullptr)
        return nullptr;
    tree->lineMode = 0;
    tree->count = 0;
    tree->capacity = 0;
    tree->entries = nullptr;
    tree->nameIndex = nullptr;
    // Growing an empty array allocates nxoParamTreeGrowth slots; if that fails no tree is
    // returned.
    if (grow(tree) != nxoNoErr) {
        nxoFreePtr(tree);
        return nullptr;
    }
    return tree;
}

void nxoParamTreeSetLineMode(NxoParamTree* tree, int flag)
{
    if (tree != nullptr)
        tree->lineMode = flag;
}

void nxoParamTreeDispose(NxoParamTree* tree, int recursive)
{
    if (tree == nullptr)
        return;
    for (int i = 0; i < tree->count; ++i) {
        NxoParamEntry& e = tree->entries[i];
        nxoFreePtr(e.name);
        if (e.type == nxoParamGroup) {
            // Without recursive the child trees are not freed and stay reachable only through
            // pointers the caller holds.
            if (recursive)
                nxoParamTreeDispose(reinterpret_cast<NxoParamTree*>(e.value), recursive);
        } else {
            freeValue(e.type, e.value);
        }
    }
    // The map goes before the array and names its keys refer to.
    dropIndex(tree);
    nxoFreePtr(tree->entries);
    nxoFreePtr(tree);
}

int nxoParamTreeCount(const NxoParamTree* tree)
{
    return tree == nullptr ? 0 : tree->count;
}

int nxoParamTreeEntryType(const NxoParamTree* tree, int index)
{
    // The range check goes through nxoParamTreeCount, so a null tree gives 0 for any index.
    return index >= 0 && index < nxoParamTreeCount(tree) ? tree->entries[index].type : 0;
}

const char* nxoParamTreeEntryName(const NxoParamTree* tree, int index)
{
    return index >= 0 && index < nxoParamTreeCount(tree) ? tree->entries[index].name : nullptr;
}

NxoParamValue nxoParamTreeEntryValue(const NxoParamTree* tree, int index)
{
    return index >= 0 && index < nxoParamTreeCount(tree) ? tree->entries[index].value : 0;
}

int nxoParamTreeFind(const NxoParamTree* tree, const char* name)
{
    if (name == nullptr)
        return -1;
    if (tree != nullptr) {
        // The map is only consulted for a non-null tree; for a null tree the loop below runs zero
        // times and -1 results.
        if (const NameIndex* index = nameIndex(tree)) {
            const auto found = index->find(name);
            return found != index->end() ? found->second : -1;
        }
    }
    for (int i = 0; i < nxoParamTreeCount(tree); ++i) {
        if (std::strcmp(tree->entries[i].name, name) == 0)
            return i;
    }
    return -1;
}

int nxoParamTreeTypeOf(const NxoParamTree* tree, const char* name)
{
    return nxoParamTreeEntryType(tree, nxoParamTreeFind(tree, name));
}

NxoParamValue nxoParamTreeValueOf(const NxoParamTree* tree, const char* name)
{
    return nxoParamTreeEntryValue(tree, nxoParamTreeFind(tree, name));
}

int nxoParamExists(const NxoParamTree* tree, const char* name)
{
    return nxoParamTreeFind(tree, name) >= 0 ? 1 : 0;
}

NxoErr nxoParamTreeSet(NxoParamTree* tree, const char* name, int type, NxoParamValue value)
{
    // Types 1 to 6 are accepted; group and blob values are taken over as given, private values
    // stored as they are.
    if (tree == nullptr || name == nullptr || type < nxoParamString || type > nxoParamBlob)
        return nxoErrBadArgument;
    if (type == nxoParamString && value == 0)
        return nxoErrBadArgument;

    NxoParamValue stored = value;
    // The text is duplicated before the old value is freed, which is what allows value to point
    // into the entry's current string.
    if (type == nxoParamString) {
        stored = reinterpret_cast<NxoParamValue>(nxoDuplicateText(reinterpret_cast<const char*>(value)));
        if (stored == 0)
            return nxoErrNoMemory;
    }

    int index = nxoParamTreeFind(tree, name);
    if (index < 0) {
        char* nameCopy = nxoDuplicateText(name);
        // The array grows only for a new name; a replacement reuses its slot.
        NxoErr err = nameCopy == nullptr ? nxoErrNoMemory : grow(tree);
        if (err != nxoNoErr) {
            nxoFreePtr(nameCopy);
            if (type == nxoParamString)
                nxoFreePtr(reinterpret_cast<void*>(stored));
            return err;
        }
        // The new slot starts with type 0, which owns nothing, so the replacement step below frees
        // nothing for it.
        index = tree->count++;
        tree->entries[index] = NxoParamEntry{nameCopy, 0, 0};
        indexAppended(tree, index);
    }

    NxoParamEntry& e = tree->entries[index];
    const int oldType = e.type;
    const NxoParamValue oldValue = e.value;
    // Example: replacing a string with an integer stores the integer and then frees the old text;
    // replacing a group with a different group frees the old one with all its children.
    e.type = type;
    e.value = stored;
    // Setting a group or blob to itself keeps it.
    if (ownsValue(oldType) && !(oldType == type && oldValue == stored))
        freeValue(oldType, oldValue);
    return nxoNoErr;
}

NxoErr nxoParamTreeDelete(NxoParamTree* tree, const char* name)
{
    // Find gives -1 for a null tree or name, so both report nxoErrNoSuchEntry.
    const int index = nxoParamTreeFind(tree, name);
    if (index < 0)
        return nxoErrNoSuchEntry;
    freeValue(tree->entries[index].type, tree->entries[index].value);
    removeAt(tree, index);
    return nxoNoErr;
}

NxoErr nxoParamTreeDetach(NxoParamTree* tree, const char* name)
{
    const int index = nxoParamTreeFind(tree, name);
    if (index < 0)
        return nxoErrNoSuchEntry;
    removeAt(tree, index);
    return nxoNoErr;
}

NxoErr nxoParamTreeForEach(const NxoParamTree* tree, NxoParamVisitor visit, void* userData)
{
    if (visit == nullptr)
        return nxoErrBadArgument;
    for (int i = 0; i < nxoParamTreeCount(tree); ++i) {
        const NxoParamEntry& e = tree->entries[i];
        if (const NxoErr err = visit(userData, e.name, e.type, e.value))
            return err;
    }
    return nxoNoErr;
}

NxoParamTree* nxoParamTreeGroup(NxoParamTree* tree, const char* name)
{
    // An existing group is returned first; null arguments are only checked afterwards, and
    // FindGroup already answers them with null.
    if (NxoParamTree* group = nxoParamTreeFindGroup(tree, name))
        return group;
    if (tree == nullptr || name == nullptr)
        return nullptr;
    NxoParamTree* group = nxoParamTreeNew();
    if (group == nullptr)
        return nullptr;
    // A non-group entry of that name is replaced here, and Set frees its string, blob or group
    // value.
    if (nxoParamTreeSet(tree, name, nxoParamGroup, reinterpret_cast<NxoParamValue>(group)) != nxoNoErr) {
        nxoParamTreeDispose(group, 1);
        return nullptr;
    }
    return group;
}

NxoParamTree* nxoParamTreeFindGroup(const NxoParamTree* tree, const char* name)
{
    const int index = nxoParamTreeFind(tree, name);
    if (index < 0 || tree->entries[index].type != nxoParamGroup)
        return nullptr;
    return reinterpret_cast<NxoParamTree*>(tree->entries[index].value);
}

NxoErr nxoParamTreeCopy(const NxoParamTree* source, NxoParamTree* target, int recursive)
{
    if (target == nullptr)
        return nxoErrBadArgument;
    // A null source counts as empty, so the call then succeeds without changing target.
    return copyEntries(source, target, recursive, 0);
}
