// Feeds arbitrary bytes to the parameter-text reader (ordinary and line mode)
// and checks that whatever tree comes out is written and read back to the
// same text, and that the typed getters stay inside their buffers.
#include "huemaro_test/FuzzTarget.h"
#include "foundation/NxoMemory.h"
#include "foundation/NxoParamText.h"
#include "foundation/NxoParamTree.h"
#include "foundation/NxoParamValues.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void readEveryValue(const NxoParamTree* tree)
{
    for (int i = 0; i < nxoParamTreeCount(tree); ++i) {
        const char* name = nxoParamTreeEntryName(tree, i);
        nxoParamGetBool(tree, name, 0);
        nxoParamGetInt(tree, name, 0);
        nxoParamGetDouble(tree, name, 0.0);
        double numbers[40];
        int count = 40;
        nxoParamGetDoubleList(tree, name, &count, numbers);
        std::int32_t integers[3];
        count = 3;
        nxoParamGetIntList(tree, name, &count, integers);
        char copy[8];
        nxoParamGetTextCopy(tree, name, copy, sizeof copy, "default");
        nxoParamGetStringList(tree, name);
        if (const NxoParamTree* group = nxoParamTreeFindGroup(tree, name))
            readEveryValue(group);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool lineMode = size > 0 && data[0] == '!';
    NxoParamTree* first = nxoParamTreeNew();
    nxoParamTreeSetLineMode(first, lineMode ? 1 : 0);
    nxoParamTreeReadText(first, data, size);
    readEveryValue(first);

    char* text = nullptr;
    if (nxoParamTreeWriteText(first, &text) != nxoNoErr)
        __builtin_trap(); // a tree read from text can always be written
    NxoParamTree* second = nxoParamTreeNew();
    if (nxoParamTreeReadText(second, text, std::strlen(text)) != nxoNoErr)
        __builtin_trap();
    char* again = nullptr;
    if (nxoParamTreeWriteText(second, &again) != nxoNoErr || std::strcmp(text, again) != 0)
        __builtin_trap(); // the written text reads back to the same tree

    NxoParamTree* copy = nxoParamTreeNew();
    if (nxoParamTreeCopy(first, copy, 1) != nxoNoErr)
        __builtin_trap();
    nxoFreePtr(again);
    nxoParamTreeWriteText(copy, &again);
    if (std::strcmp(text, again) != 0)
        __builtin_trap(); // a recursive copy is the same tree

    nxoFreePtr(again);
    nxoFreePtr(text);
    nxoParamTreeDispose(copy, 1);
    nxoParamTreeDispose(second, 1);
    nxoParamTreeDispose(first, 1);
    return 0;
}
