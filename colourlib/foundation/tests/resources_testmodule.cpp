// A resource library as a product would ship one beside its resource files.
#include "foundation/NxoResourceTable.h"

namespace {

const char chartText[] = "library chart";
const unsigned char separation[] = {1, 2, 3, 4};

const NxoResourceEntry entries[] = {
    {nxoSystemTypeText, "LibraryChart", chartText, sizeof chartText - 1},
    {nxoSystemTypeRawData, "Separation", separation, sizeof separation},
    {nxoSystemTypeText, "Shadowed", "from the library", 16},
};

} // namespace

extern "C" __attribute__((visibility("default"))) const NxoResourceEntry* nxoResourceTable(std::size_t* count)
{
    *count = sizeof entries / sizeof entries[0];
    return entries;
}
