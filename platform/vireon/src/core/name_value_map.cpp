// Name-value maps: the profile's 'meta' dictionary, dictionary tags and custom attributes.
#include "core/name_value_map.h"

#include "core/engine_support.h"

#include <new>

using vireon::setError;

// A name that is already present gets its value replaced in place and keeps its position. Only a
// new name is appended, which keeps names unique and in order of first insertion. The search is
// linear in the number of entries.
void CVNameValueMap::set(const std::u16string& name, const std::u16string& value)
{
    for (auto& entry : entries) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    entries.emplace_back(name, value);
}

// The pointer points into entries, so a later set that appends a name may leave it dangling when
// the vector reallocates.
const std::u16string* CVNameValueMap::find(const std::u16string& name) const
{
    for (const auto& entry : entries) {
        if (entry.first == name)
            return &entry.second;
    }
    return nullptr;
}

extern "C" {

CVNameValueMapRef CVNameValueMapCreate(int* error)
{
    CVNameValueMapRef map = new (std::nothrow) CVNameValueMap;
    // The error is set on success too, so a caller can reuse one error variable across calls.
    setError(error, map ? CV_NO_ERROR : CV_ERR_OUT_OF_MEMORY);
    return map;
}

CVNameValueMapRef CVNameValueMapCopy(CVNameValueMapRef map, int* error)
{
    if (!map) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    // Every entry is copied, so the new map is separate from the source and needs its own
    // CVNameValueMapRelease.
    CVNameValueMapRef copy = new (std::nothrow) CVNameValueMap(*map);
    setError(error, copy ? CV_NO_ERROR : CV_ERR_OUT_OF_MEMORY);
    return copy;
}

void CVNameValueMapAddValue(CVNameValueMapRef map, CVUniStringRef name, CVUniStringRef value, int* error)
{
    if (!map || !name || !value) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return;
    }
    map->set(name->text, value->text);
    setError(error, CV_NO_ERROR);
}

int CVNameValueMapGetCount(CVNameValueMapRef map)
{
    return map ? static_cast<int>(map->entries.size()) : 0;
}

CVUniStringRef* CVNameValueMapGetNames(CVNameValueMapRef map, int* count, int* error)
{
    // count is zeroed before any check, so every failure leaves it at 0.
    if (count)
        *count = 0;
    if (!map || !count) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    setError(error, CV_NO_ERROR);
    // An empty map answers null with CV_NO_ERROR, so a null result alone does not mean a failure.
    if (map->entries.empty())
        return nullptr;
    const size_t n = map->entries.size();
    // The trailing () makes every slot start as null.
    CVUniStringRef* names = new (std::nothrow) CVUniStringRef[n]();
    if (!names) {
        setError(error, CV_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    for (size_t i = 0; i < n; ++i) {
        names[i] = vireon::newUniString(map->entries[i].first);
        if (!names[i]) {
            // Only the i names made so far are released, and then the array itself.
            CVNameValueMapReleaseNames(names, static_cast<int>(i));
            setError(error, CV_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
    }
    *count = static_cast<int>(n);
    return names;
}

void CVNameValueMapReleaseNames(CVUniStringRef* names, int count)
{
    if (!names)
        return;
    for (int i = 0; i < count; ++i)
        CVUniStringRelease(names[i]);
    delete[] names;
}

CVUniStringRef CVNameValueMapGetValue(CVNameValueMapRef map, CVUniStringRef name, int* error)
{
    if (!map || !name) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    const std::u16string* value = map->find(name->text);
    if (!value) {
        // An absent name is CV_ERR_NOT_FOUND, which is kept apart from a bad argument.
        setError(error, CV_ERR_NOT_FOUND);
        return nullptr;
    }
    CVUniStringRef result = vireon::newUniString(*value);
    setError(error, result ? CV_NO_ERROR : CV_ERR_OUT_OF_MEMORY);
    return result;
}

void CVNameValueMapRelease(CVNameValueMapRef map)
{
    delete map;
}

} // extern "C"
