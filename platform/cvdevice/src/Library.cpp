// Plug-in library properties, read from the JSON file beside the module.
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "RecordFields.h"
#include "cvdevice/CVLibrary.h"
#include "cvdevice/CVLog.h"
#include "cvdevice/CVValues.h"

namespace cvd {
namespace {

// Depth 0 is the top-level object, so any value more than 32 levels below it makes the whole
// conversion fail.
constexpr int kMaxPropertyDepth = 32;

// A plug-in module: its path and a properties dictionary read once at creation. The destructor
// drops both stored references.
struct LibraryObject : ServiceObject {
    static constexpr CVTypeID kTypeID = kCVTypeIDLibrary;
    CVStringRef path = nullptr;
    CVDictionaryRef properties = nullptr;
    ~LibraryObject() override
    {
        releaseStored(path);
        releaseStored(properties);
    }
};

// A JSON value as a framework object (new reference); null for JSON null or
// a graph nested too deep.
CVTypeRef fromJson(const nlohmann::ordered_json& value, int depth)
{
    // Checked before the type switch, so an over-deep scalar fails just like an over-deep
    // container.
    if (depth > kMaxPropertyDepth)
        return nullptr;
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::string:
        return makeString(value.get<std::string>());
    case nlohmann::ordered_json::value_t::boolean:
        return CVNumberCreateWithBoolean(value.get<bool>());
    case nlohmann::ordered_json::value_t::number_integer:
        return CVNumberCreateWithInteger(value.get<int64_t>());
    // Unsigned values that fit in int64 stay integers. Larger ones, such as 18446744073709551615,
    // become the nearest double and lose exactness.
    case nlohmann::ordered_json::value_t::number_unsigned: {
        uint64_t number = value.get<uint64_t>();
        return number <= static_cast<uint64_t>(INT64_MAX) ? CVNumberCreateWithInteger(static_cast<int64_t>(number))
                                                          : CVNumberCreateWithDouble(static_cast<double>(number));
    }
    case nlohmann::ordered_json::value_t::number_float:
        return CVNumberCreateWithDouble(value.get<double>());
    case nlohmann::ordered_json::value_t::array: {
        CVMutableArrayRef array = CVArrayCreate();
        for (const auto& item : value) {
            CVTypeRef element = fromJson(item, depth + 1);
            // One failed element fails the whole array. What was built so far is released, so a
            // caller never receives a partial array.
            if (!element) {
                CVRelease(array);
                return nullptr;
            }
            CVArrayAppendValue(array, element);
            CVRelease(element);
        }
        return array;
    }
    case nlohmann::ordered_json::value_t::object: {
        CVMutableDictionaryRef dictionary = CVDictionaryCreate();
        for (const auto& item : value.items()) {
            CVTypeRef element = fromJson(item.value(), depth + 1);
            // As with arrays, any failed member discards the dictionary built so far.
            if (!element) {
                CVRelease(dictionary);
                return nullptr;
            }
            CVStringRef key = makeString(item.key());
            // The dictionary keeps its own references, so the local key and element are released
            // after insertion.
            CVDictionarySetObjectForKey(dictionary, key, element);
            CVRelease(key);
            CVRelease(element);
        }
        return dictionary;
    }
    default:
        // JSON null ends up here. The callers treat the null result as failure, not as an empty
        // value.
        return nullptr;
    }
}

// The module's properties; an empty dictionary when the file is missing or broken.
CVDictionaryRef readProperties(const std::string& modulePath)
{
    // The properties live beside the module, for example libx.so reads libx.so.json. A missing
    // file is not an error and yields empty properties.
    std::string file = modulePath + ".json";
    std::ifstream in(file);
    if (!in)
        return makeDictionary();
    std::stringstream text;
    text << in.rdbuf();
    // nlohmann's ordered_json keeps the file's order of keys.
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    // The top level must be an object, so the stored properties are always a dictionary. An array
    // or scalar document is rejected with a log line.
    if (document.is_discarded() || !document.is_object()) {
        CVLogError("plug-in properties %s: not a JSON object; the module has no properties\n", file.c_str());
        return makeDictionary();
    }
    CVTypeRef properties = fromJson(document, 0);
    if (!properties) {
        CVLogError("plug-in properties %s: a value is null or nested too deep; the module has no properties\n",
                   file.c_str());
        return makeDictionary();
    }
    return properties;
}

} // namespace
} // namespace cvd

using namespace cvd;

extern "C" {

CVTypeID CVLibraryGetTypeID(void)
{
    return kCVTypeIDLibrary;
}

CVLibraryRef CVLibraryCreateWithPath(CVStringRef path)
{
    auto* p = checked<StringObject>(path);
    if (!p)
        return nullptr;
    // An empty path is refused. A path whose file is absent still creates a library.
    if (p->length == 0) {
        setLastError(kCVErrorInvalidArgument);
        return nullptr;
    }
    auto* library = new LibraryObject;
    library->path = retainStored(path);
    // The properties are read only here, so later edits to the JSON file are not seen by this
    // object.
    library->properties = readProperties(stringText(path));
    setLastError(kCVSuccess);
    return registerObject(library, kCVTypeIDLibrary);
}

CV_RECORD_GETTER(LibraryObject, CVLibraryGetPath, path)

CVTypeRef CVLibraryCopyPropertyForKey(CVLibraryRef library, CVStringRef key)
{
    auto* l = checked<LibraryObject>(library);
    if (!l)
        return nullptr;
    CVTypeRef value = CVDictionaryGetObjectForKey(l->properties, key);
    // The dictionary lookup does not retain its result, so the value is retained here and the
    // caller owns that reference.
    return value ? retainStored(value) : nullptr;
}

CVDictionaryRef CVLibraryCopyProperties(CVLibraryRef library)
{
    auto* l = checked<LibraryObject>(library);
    // Returns a copy, so the caller's changes never reach the library's own properties.
    return l ? copyDictionary(static_cast<const DictionaryObject*>(l->properties)) : nullptr;
}

} // extern "C"
