/*
 * Splits a name into a base and a trailing number below 100, and uses that split to build the next
 * name in a numbered series. nxoNextNumberedName keeps the folder part and the extension from the
 * last dot, splits what remains, and joins base, a blank and number + 1.
 */
#include "foundation/NxoNumberedNames.h"

#include "foundation/NxoPath.h"

#include <cstring>
#include <string>

namespace {

void splitTrailingNumber(const std::string& name, std::string* base, int* number)
{
    *base = name;
    *number = 1;
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    const std::string tail = name.substr(digits);
    // Tails of up to 9 digits always fit std::stoi.
    if (tail.empty() || tail.size() > 9) // more digits than an int holds are far beyond 100
        return;
    const int value = std::stoi(tail);
    // "Chart 100" keeps number 1 with the whole name as base, so its successor is "Chart 100 2".
    if (value >= 100)
        return;
    // The digits count as a number only when they are the whole name or follow a blank. "Chart12"
    // keeps base "Chart12" and number 1.
    if (digits == 0) {
        base->clear();
        *number = value;
    } else if (name[digits - 1] == ' ') {
        *base = name.substr(0, digits - 1);
        *number = value;
    }
}

} // namespace

NxoErr nxoSplitTrailingNumber(const char* name, char* base, std::size_t size, int* number)
{
    if (name == nullptr || base == nullptr || number == nullptr)
        return nxoErrBadArgument;
    std::string stem;
    int n = 1;
    splitTrailingNumber(name, &stem, &n);
    if (const NxoErr err = nxoStrCopy(base, size, stem.c_str()))
        return err;
    *number = n;
    return nxoNoErr;
}

NxoErr nxoNextNumberedName(const char* path, char* destination, std::size_t size)
{
    if (path == nullptr || destination == nullptr)
        return nxoErrBadArgument;
    const std::string text = path;
    const std::size_t nameStart = static_cast<std::size_t>(nxoPathFileName(path) - path);
    const std::string folder = text.substr(0, nameStart);
    std::string name = text.substr(nameStart);
    std::string extension;
    const std::size_t dot = name.find_last_of('.');
    // dot > 0 keeps a leading dot inside the name, so ".profile" has no extension.
    if (dot != std::string::npos && dot > 0) {
        extension = name.substr(dot);
        name.erase(dot);
    }
    std::string base;
    int number = 1;
    splitTrailingNumber(name, &base, &number);
    // No blank is added for an empty base: "99.txt" gives base "" and number 99, hence "100.txt".
    const std::string next = folder + base + (base.empty() ? "" : " ") + std::to_string(number + 1) + extension;
    return nxoStrCopy(destination, size, next.c_str());
}
