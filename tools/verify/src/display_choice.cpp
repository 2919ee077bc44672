#include "display_choice.h"

#include "engine_text.h"
#include "verify_error.h"

#include "vireon/vireon.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace huemaro::verify {

namespace {

std::vector<DisplayChoice> engineDisplays()
{
    int count = 0, error = 0;
    CVDisplayInfoRef* list = CVGetDisplayList(&count, &error);
    if (error != VN_CLONE_MODE_ERROR)
        checkEngine(error, "CVGetDisplayList");
    std::vector<DisplayChoice> displays;
    for (int i = 0; i < count; ++i) {
        DisplayChoice d;
        d.index = i;
        d.name = EngineString(CVDisplayInfoGetDisplayName(list[i], nullptr)).utf8();
        if (d.name.empty())
            d.name = "DISPLAY" + std::to_string(i + 1);
        d.output = EngineString(CVDisplayInfoGetOutputName(list[i], nullptr)).utf8();
        displays.push_back(d);
    }
    CVDisplayInfoListRelease(list, count);
    return displays;
}

bool isIndex(const std::string& text)
{
    return !text.empty() && text.size() < 6
           && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

DisplayChoice chooseDisplay(const std::string& indexOrName)
{
    const std::vector<DisplayChoice> displays = engineDisplays();
    if (displays.empty())
        throw VerifyError("the engine lists no displays");
    for (const DisplayChoice& d : displays)
        if ((isIndex(indexOrName) && std::stoi(indexOrName) == d.index) || indexOrName == d.name
            || indexOrName == d.output)
            return d;
    std::string known;
    for (const DisplayChoice& d : displays)
        known +=
            (known.empty() ? "" : ", ") + std::to_string(d.index) + " \"" + d.name + "\" (output " + d.output + ")";
    throw VerifyError("no display \"" + indexOrName + "\"; the displays are: " + known);
}

} // namespace huemaro::verify
