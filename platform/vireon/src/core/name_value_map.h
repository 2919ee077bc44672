// The inside of an engine name-value map, for the engine's own sources.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct CVNameValueMap {
    // In order of first insertion; names are unique.
    std::vector<std::pair<std::u16string, std::u16string>> entries;

    void set(const std::u16string& name, const std::u16string& value);
    const std::u16string* find(const std::u16string& name) const;
};
