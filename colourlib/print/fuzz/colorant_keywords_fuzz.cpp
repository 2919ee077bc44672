// Feeds arbitrary keyword texts to the colorant list. The input is a data
// set in small: its colour space on the first line ("6CLR", "CMYK", ...),
// then lines "<keyword>=<value>" for "NXOMCOPTIONS",
// "NXOMCCMYKSEPARATION" and "NXOMCCHANNEL01".."NXOMCCHANNEL10".
//
// A refused set must leave the list as it was; an accepted one must be
// written back as keywords that hold no double quote, TAB or line end and
// that another list reads into the very same keywords.
#include "huemaro_test/FuzzTarget.h"
#include "print/NxoColorantList.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SetDeleter {
    void operator()(TestChartDataImplementation* set) const { nxoDeleteChartData(set); }
};
using SetPtr = std::unique_ptr<TestChartDataImplementation, SetDeleter>;

std::vector<std::string> keywordNames()
{
    std::vector<std::string> names = {"NXOMCOPTIONS", "NXOMCCMYKSEPARATION"};
    for (int i = 1; i <= 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "NXOMCCHANNEL%.2d", i);
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> keywordsOf(const TestChartDataInterface* set)
{
    std::vector<std::string> values;
    for (const std::string& name : keywordNames()) {
        const char* value = set->keyword(name.c_str(), nullptr);
        values.push_back(value ? "=" + std::string(value) : "absent");
    }
    return values;
}

std::vector<std::string> writtenKeywords(const TColorantList& list, NxoSignature signature)
{
    SetPtr set(nxoCreateChartData(signature, 1, 1));
    if (!set)
        return {};
    if (list.writeToDataSet(set.get()) != nxoNoErr)
        __builtin_trap(); // a list that was read can be written
    return keywordsOf(set.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t firstLine = input.find('\n');
    const std::string space = input.substr(0, firstLine);
    const NxoSignature signature = nxoStringToSignature(space.c_str());
    SetPtr set(nxoCreateChartData(signature, 1, 1));
    if (!set)
        return 0;
    std::size_t start = firstLine == std::string::npos ? input.size() : firstLine + 1;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            set->setKeyword(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str());
        start = end + 1;
    }

    TColorantList list;
    if (list.setColorSpace(nxoSigCMYKRB) != nxoNoErr)
        __builtin_trap();
    const std::vector<std::string> before = writtenKeywords(list, nxoSigCMYKRB);
    if (list.readFromDataSet(set.get()) != nxoNoErr) {
        if (list.colorSpace() != nxoSigCMYKRB || writtenKeywords(list, nxoSigCMYKRB) != before)
            __builtin_trap(); // a refused set leaves the list as it was
        return 0;
    }
    const std::vector<std::string> written = writtenKeywords(list, signature);
    for (const std::string& value : written)
        if (value.find_first_of("\"\t\r\n") != std::string::npos)
            __builtin_trap(); // keywords stay one line without double quotes
    SetPtr copy(nxoCreateChartData(signature, 1, 1));
    if (!copy || list.writeToDataSet(copy.get()) != nxoNoErr)
        return 0;
    TColorantList again;
    if (again.readFromDataSet(copy.get()) != nxoNoErr)
        __builtin_trap(); // what a list writes, a list reads
    if (writtenKeywords(again, signature) != written)
        __builtin_trap(); // into the same keywords
    return 0;
}
