// The value types: strings, numbers, arrays, dictionaries, data.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Object.h"

namespace cvd {

// Text is NUL-terminated; constants point at literals, others own a heap copy.
struct StringObject : CVObject {
    static constexpr CVTypeID kTypeID = kCVTypeIDString;
    const char* text;
    size_t length;
};

struct NumberObject : CVObject {
    static constexpr CVTypeID kTypeID = kCVTypeIDNumber;
    enum Kind {
        Integer,
        Double,
        Boolean
    } kind = Integer;
    int64_t integer = 0;
    double real = 0.0;
};

struct ArrayObject : CVObject {
    static constexpr CVTypeID kTypeID = kCVTypeIDArray;
    std::vector<CVTypeRef> items; // each retained
};

struct DictionaryObject : CVObject {
    static constexpr CVTypeID kTypeID = kCVTypeIDDictionary;
    std::vector<std::pair<CVStringRef, CVTypeRef>> entries; // both retained, insertion order
};

struct DataObject : CVObject {
    static constexpr CVTypeID kTypeID = kCVTypeIDData;
    std::vector<uint8_t> bytes;
};

// Helpers used across the library (no last-error side effects on success).
CVStringRef makeString(const std::string& text);
std::string stringText(CVStringRef string); // "" for null or a non-string
CVArrayRef makeArray();
CVDictionaryRef makeDictionary();
// Dictionary access with C keys; value is retained by the dictionary.
void dictionarySet(DictionaryObject* dictionary, CVStringRef key, CVTypeRef value);
CVTypeRef dictionaryGet(const DictionaryObject* dictionary, const char* key, size_t length);
bool dictionaryRemove(DictionaryObject* dictionary, const char* key, size_t length);
void dictionaryClear(DictionaryObject* dictionary);
// The item at index of an array or a record's list; null and
// kCVErrorOutOfRange past its end.
CVTypeRef itemAtIndex(const std::vector<CVTypeRef>& items, size_t index);
// Deep copies used where records keep their own copy.
CVArrayRef copyArray(const ArrayObject* source);
CVDictionaryRef copyDictionary(const DictionaryObject* source);

void destroyValue(CVObject* object);
bool equalValues(const CVObject* a, const CVObject* b);
bool asciiCaseEqual(const std::string& a, const std::string& b);

} // namespace cvd
