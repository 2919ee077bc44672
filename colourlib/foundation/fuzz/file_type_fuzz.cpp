// Feeds arbitrary file heads to the file-type recogniser under names whose
// extension may lie, and arbitrary names to the extension functions. The
// content tests must stay inside the bytes they are given and look at no
// more than the first 256.
#include "huemaro_test/FuzzTarget.h"
#include "foundation/NxoFileTypeDetect.h"
#include "foundation/NxoFileTypes.h"
#include "foundation/NxoUtf.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const names[] = {
    "chart.txt", "picture.eps", "page.ps", "doc.PDF", "scan.tif", "data.cxf", "noextension", "dot.",
    "a.b/c",     "print.prn",   "x.icm",   "y.xml",   "z.EpS",    "",         "..",          "w.jpeg",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char* path = names[data[0] % (sizeof names / sizeof names[0])];
    // Exactly the bytes of the head, so that a read past them is seen.
    const std::vector<unsigned char> head(data + 1, data + size);
    const int type = nxoFileTypeFromContent(path, head.data(), head.size());
    if (head.size() > nxoFileTypeProbeSize) {
        const std::vector<unsigned char> probe(head.begin(), head.begin() + nxoFileTypeProbeSize);
        if (nxoFileTypeFromContent(path, probe.data(), probe.size()) != type)
            __builtin_trap(); // only the first 256 bytes decide
    }
    if (type != nxoFileUnknown && nxoFileTypeInfo(type, nullptr, nullptr) != nxoNoErr)
        __builtin_trap(); // every answer is a code of the table

    // The same bytes as a file name.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    nxoFileTypeFromExtension(text.c_str());
    std::u16string wide;
    if (nxoUtf8ToUtf16(text.c_str(), &wide) == nxoNoErr
        && nxoFileTypeFromExtensionW(wide.c_str()) != nxoFileTypeFromExtension(text.c_str()))
        __builtin_trap(); // the UTF-16 twin agrees
    char name[24] = {};
    std::strncpy(name, text.c_str(), sizeof name - 1);
    nxoSetExtension(name, sizeof name, ".tiff", data[0] & 1);
    nxoSetPathExtensionForType(name, sizeof name, data[0] % 40 - 1, data[0] & 2);
    if (std::strlen(name) >= sizeof name)
        __builtin_trap();
    return 0;
}
