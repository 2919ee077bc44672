#include "Values.h"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <mutex>
#include <unordered_map>

#include "cvdevice/CVValues.h"

namespace cvd {
namespace {

StringObject* newString(const char* bytes, size_t length)
{
    auto* s = new StringObject;
    char* text = new char[length + 1];
    if (length)
        std::memcpy(text, bytes, length);
    text[length] = '\0';
    s->text = text;
    s->length = length;
    registerObject(s, kCVTypeIDString);
    return s;
}

// Interned constant strings live for the whole process.
CVStringRef internedString(const char* text)
{
    static std::mutex mutex;
    static auto* table = new std::unordered_map<std::string, StringObject*>;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = table->find(text);
    if (it != table->end())
        return it->second;
    size_t length = std::strlen(text);
    auto* s = new StringObject;
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    s->magic = kObjectMagic;
    s->type = kCVTypeIDString;
    s->refs.store(kImmortalRefs);
    s->flags = kFlagImmortal;
    s->text = copy;
    s->length = length;
    registerImmortal(s);
    table->emplace(text, s);
    return s;
}

int compareText(const StringObject* a, const StringObject* b, bool caseless)
{
    size_t n = std::min(a->length, b->length);
    for (size_t i = 0; i < n; ++i) {
        int x = static_cast<unsigned char>(a->text[i]);
        int y = static_cast<unsigned char>(b->text[i]);
        if (caseless && x < 128 && y < 128) {
            x = std::tolower(x);
            y = std::tolower(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a->length == b->length)
        return 0;
    return a->length < b->length ? -1 : 1;
}

locale_t cLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

NumberObject* newNumber(NumberObject::Kind kind)
{
    auto* n = new NumberObject;
    n->kind = kind;
    registerObject(n, kCVTypeIDNumber);
    return n;
}

DictionaryObject* checkedDictionary(CVDictionaryRef dictionary)
{
    return checked<DictionaryObject>(dictionary);
}

// The array a value may go into: null, with the error set, when the array or
// the value is not a live object, or the value is the array itself (a cycle).
ArrayObject* arrayToStoreInto(CVMutableArrayRef array, CVTypeRef value)
{
    auto* a = checked<ArrayObject>(array);
    if (!a || !checkedObject(value, kCVTypeIDInvalid))
        return nullptr;
    if (value == array) {
        setLastError(kCVErrorInvalidArgument);
        return nullptr;
    }
    return a;
}

const std::pair<CVStringRef, CVTypeRef>* entryAt(CVDictionaryRef dictionary, size_t index)
{
    auto* d = checkedDictionary(dictionary);
    if (!d)
        return nullptr;
    if (index >= d->entries.size()) {
        setLastError(kCVErrorOutOfRange);
        return nullptr;
    }
    return &d->entries[index];
}

} // namespace

CVStringRef makeString(const std::string& text)
{
    return newString(text.data(), text.size());
}

std::string stringText(CVStringRef string)
{
    if (!string || string->type != kCVTypeIDString)
        return std::string();
    auto* s = static_cast<const StringObject*>(string);
    return std::string(s->text, s->length);
}

CVArrayRef makeArray()
{
    return registerObject(new ArrayObject, kCVTypeIDArray);
}

CVDictionaryRef makeDictionary()
{
    return registerObject(new DictionaryObject, kCVTypeIDDictionary);
}

void dictionarySet(DictionaryObject* dictionary, CVStringRef key, CVTypeRef value)
{
    auto* k = static_cast<const StringObject*>(key);
    for (auto& entry : dictionary->entries) {
        auto* existing = static_cast<const StringObject*>(entry.first);
        if (existing->length == k->length && std::memcmp(existing->text, k->text, k->length) == 0) {
            assignStored(entry.second, value);
            return;
        }
    }
    dictionary->entries.emplace_back(retainStored(key), retainStored(value));
}

CVTypeRef dictionaryGet(const DictionaryObject* dictionary, const char* key, size_t length)
{
    for (const auto& entry : dictionary->entries) {
        auto* existing = static_cast<const StringObject*>(entry.first);
        if (existing->length == length && std::memcmp(existing->text, key, length) == 0)
            return entry.second;
    }
    return nullptr;
}

bool dictionaryRemove(DictionaryObject* dictionary, const char* key, size_t length)
{
    auto& entries = dictionary->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        auto* existing = static_cast<const StringObject*>(it->first);
        if (existing->length == length && std::memcmp(existing->text, key, length) == 0) {
            auto entry = *it;
            entries.erase(it);
            releaseStored(entry.first);
            releaseStored(entry.second);
            return true;
        }
    }
    return false;
}

void dictionaryClear(DictionaryObject* dictionary)
{
    auto entries = std::move(dictionary->entries);
    dictionary->entries.clear();
    for (auto& entry : entries) {
        releaseStored(entry.first);
        releaseStored(entry.second);
    }
}

CVTypeRef itemAtIndex(const std::vector<CVTypeRef>& items, size_t index)
{
    if (index < items.size())
        return items[index];
    setLastError(kCVErrorOutOfRange);
    return nullptr;
}

CVArrayRef copyArray(const ArrayObject* source)
{
    auto* a = new ArrayObject;
    for (CVTypeRef item : source->items)
        a->items.push_back(retainStored(item));
    return registerObject(a, kCVTypeIDArray);
}

CVDictionaryRef copyDictionary(const DictionaryObject* source)
{
    auto* d = new DictionaryObject;
    for (const auto& entry : source->entries)
        d->entries.emplace_back(retainStored(entry.first), retainStored(entry.second));
    return registerObject(d, kCVTypeIDDictionary);
}

void destroyValue(CVObject* object)
{
    switch (object->type) {
    case kCVTypeIDString: {
        auto* s = static_cast<StringObject*>(object);
        delete[] s->text;
        delete s;
        break;
    }
    case kCVTypeIDNumber:
        delete static_cast<NumberObject*>(object);
        break;
    case kCVTypeIDArray: {
        auto* a = static_cast<ArrayObject*>(object);
        for (CVTypeRef item : a->items)
            releaseStored(item);
        delete a;
        break;
    }
    case kCVTypeIDDictionary: {
        auto* d = static_cast<DictionaryObject*>(object);
        dictionaryClear(d);
        delete d;
        break;
    }
    case kCVTypeIDData:
        delete static_cast<DataObject*>(object);
        break;
    default:
        break;
    }
}

bool equalValues(const CVObject* a, const CVObject* b)
{
    // Containers that hold themselves (through others) compare unequal
    // instead of recursing without end.
    thread_local int depth = 0;
    constexpr int kMaxDepth = 64;
    if (depth >= kMaxDepth)
        return false;
    struct Nesting {
        Nesting() { ++depth; }
        ~Nesting() { --depth; }
    } nesting;
    switch (a->type) {
    case kCVTypeIDString:
        return compareText(static_cast<const StringObject*>(a), static_cast<const StringObject*>(b), false) == 0;
    case kCVTypeIDNumber: {
        auto* x = static_cast<const NumberObject*>(a);
        auto* y = static_cast<const NumberObject*>(b);
        if (x->kind == NumberObject::Double || y->kind == NumberObject::Double)
            return CVNumberGetDouble(x) == CVNumberGetDouble(y);
        return x->integer == y->integer;
    }
    case kCVTypeIDArray: {
        auto& x = static_cast<const ArrayObject*>(a)->items;
        auto& y = static_cast<const ArrayObject*>(b)->items;
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!CVEqual(x[i], y[i]))
                return false;
        return true;
    }
    case kCVTypeIDDictionary: {
        auto& x = static_cast<const DictionaryObject*>(a)->entries;
        auto* y = static_cast<const DictionaryObject*>(b);
        if (x.size() != y->entries.size())
            return false;
        for (const auto& entry : x) {
            auto* key = static_cast<const StringObject*>(entry.first);
            if (!CVEqual(entry.second, dictionaryGet(y, key->text, key->length)))
                return false;
        }
        return true;
    }
    case kCVTypeIDData:
        return static_cast<const DataObject*>(a)->bytes == static_cast<const DataObject*>(b)->bytes;
    default:
        return false;
    }
}

bool asciiCaseEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x < 128 && y < 128 ? std::tolower(x) != std::tolower(y) : x != y)
            return false;
    }
    return true;
}

} // namespace cvd

using namespace cvd;

extern "C" {

// ---- Strings ----

CVTypeID CVStringGetTypeID(void)
{
    return kCVTypeIDString;
}

CVStringRef CVStringCreateWithCString(const char* text)
{
    if (!text) {
        setLastError(kCVErrorNullReference);
        return nullptr;
    }
    setLastError(kCVSuccess);
    return newString(text, std::strlen(text));
}

CVStringRef CVStringCreateWithBytes(const char* bytes, size_t length)
{
    if (!bytes && length) {
        setLastError(kCVErrorNullReference);
        return nullptr;
    }
    setLastError(kCVSuccess);
    return newString(bytes, length);
}

CVStringRef CVStringCreateWithFormat(const char* format, ...)
{
    if (!format) {
        setLastError(kCVErrorNullReference);
        return nullptr;
    }
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        va_end(args);
        setLastError(kCVErrorInvalidArgument);
        return nullptr;
    }
    std::string text(static_cast<size_t>(needed), '\0');
    std::vsnprintf(&text[0], text.size() + 1, format, args);
    va_end(args);
    setLastError(kCVSuccess);
    return makeString(text);
}

CVStringRef CVStringCreateWithWideCString(const wchar_t* text)
{
    if (!text) {
        setLastError(kCVErrorNullReference);
        return nullptr;
    }
    std::string utf8;
    for (; *text; ++text) {
        uint32_t c = static_cast<uint32_t>(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    setLastError(kCVSuccess);
    return makeString(utf8);
}

CVStringRef CVStringCreateWithDouble(double value)
{
    char buffer[64];
    locale_t previous = uselocale(cLocale());
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    uselocale(previous);
    setLastError(kCVSuccess);
    return newString(buffer, std::strlen(buffer));
}

CVStringRef CVConstStringCreateWithCString(const char* text)
{
    if (!text) {
        setLastError(kCVErrorNullReference);
        return nullptr;
    }
    setLastError(kCVSuccess);
    return internedString(text);
}

CVStringRef CVStringWithCStringUsingEncoding(const char* text, int encoding)
{
    if (encoding != kCVStringEncodingUTF8) {
        setLastError(kCVErrorInvalidArgument);
        return nullptr;
    }
    return CVConstStringCreateWithCString(text);
}

const char* CVStringGetCString(CVStringRef string)
{
    auto* s = checked<StringObject>(string);
    return s ? s->text : nullptr;
}

size_t CVStringGetLength(CVStringRef string)
{
    auto* s = checked<StringObject>(string);
    return s ? s->length : 0;
}

int CVStringCompare(CVStringRef a, CVStringRef b, int options)
{
    auto* x = checked<StringObject>(a);
    auto* y = checked<StringObject>(b);
    if (!x || !y)
        return x ? 1 : -1; // never "equal" when either side is bad
    return compareText(x, y, (options & kCVCompareCaseInsensitive) != 0);
}

double CVStringGetDoubleValue(CVStringRef string)
{
    auto* s = checked<StringObject>(string);
    if (!s)
        return 0.0;
    return strtod_l(s->text, nullptr, cLocale());
}

long CVStringGetIntegerValue(CVStringRef string)
{
    auto* s = checked<StringObject>(string);
    return s ? std::strtol(s->text, nullptr, 10) : 0;
}

// ---- Numbers ----

CVTypeID CVNumberGetTypeID(void)
{
    return kCVTypeIDNumber;
}

CVNumberRef CVNumberCreateWithInteger(int64_t value)
{
    auto* n = newNumber(NumberObject::Integer);
    n->integer = value;
    setLastError(kCVSuccess);
    return n;
}

CVNumberRef CVNumberCreateWithDouble(double value)
{
    auto* n = newNumber(NumberObject::Double);
    n->real = value;
    setLastError(kCVSuccess);
    return n;
}

CVNumberRef CVNumberCreateWithBoolean(bool value)
{
    auto* n = newNumber(NumberObject::Boolean);
    n->integer = value ? 1 : 0;
    setLastError(kCVSuccess);
    return n;
}

CVNumberRef CVNumberWithDouble(double value)
{
    return CVNumberCreateWithDouble(value);
}

bool CVNumberIsFloat(CVNumberRef number)
{
    auto* n = checked<NumberObject>(number);
    return n && n->kind == NumberObject::Double;
}

bool CVNumberIsBoolean(CVNumberRef number)
{
    auto* n = checked<NumberObject>(number);
    return n && n->kind == NumberObject::Boolean;
}

int64_t CVNumberGetInteger(CVNumberRef number)
{
    auto* n = checked<NumberObject>(number);
    if (!n)
        return 0;
    if (n->kind != NumberObject::Double)
        return n->integer;
    if (!std::isfinite(n->real))
        return 0;
    if (n->real >= 9.2e18)
        return INT64_MAX;
    if (n->real <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(n->real);
}

double CVNumberGetDouble(CVNumberRef number)
{
    auto* n = checked<NumberObject>(number);
    if (!n)
        return 0.0;
    return n->kind == NumberObject::Double ? n->real : static_cast<double>(n->integer);
}

float CVNumberGetFloat(CVNumberRef number)
{
    return static_cast<float>(CVNumberGetDouble(number));
}

bool CVNumberGetBoolean(CVNumberRef number)
{
    auto* n = checked<NumberObject>(number);
    if (!n)
        return false;
    return n->kind == NumberObject::Double ? n->real != 0.0 : n->integer != 0;
}

// ---- Arrays ----

CVTypeID CVArrayGetTypeID(void)
{
    return kCVTypeIDArray;
}

CVMutableArrayRef CVArrayCreate(void)
{
    setLastError(kCVSuccess);
    return makeArray();
}

CVMutableArrayRef CVArrayCreateCopy(CVArrayRef array)
{
    auto* a = checked<ArrayObject>(array);
    return a ? copyArray(a) : nullptr;
}

CVMutableArrayRef CVArrayCreateWithCStrings(const char* const* texts, size_t count)
{
    if (!texts && count) {
        setLastError(kCVErrorNullReference);
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i)
        if (!texts[i]) {
            setLastError(kCVErrorNullReference);
            return nullptr;
        }
    auto* a = new ArrayObject;
    for (size_t i = 0; i < count; ++i)
        a->items.push_back(newString(texts[i], std::strlen(texts[i])));
    setLastError(kCVSuccess);
    return registerObject(a, kCVTypeIDArray);
}

size_t CVArrayGetCount(CVArrayRef array)
{
    auto* a = checked<ArrayObject>(array);
    return a ? a->items.size() : 0;
}

CVTypeRef CVArrayGetValueAtIndex(CVArrayRef array, size_t index)
{
    auto* a = checked<ArrayObject>(array);
    return a ? itemAtIndex(a->items, index) : nullptr;
}

CVResult CVArrayAppendValue(CVMutableArrayRef array, CVTypeRef value)
{
    auto* a = arrayToStoreInto(array, value);
    if (!a)
        return CVGetLastError();
    a->items.push_back(retainStored(value));
    return setLastError(kCVSuccess);
}

CVResult CVArraySetValueAtIndex(CVMutableArrayRef array, size_t index, CVTypeRef value)
{
    auto* a = arrayToStoreInto(array, value);
    if (!a)
        return CVGetLastError();
    if (index >= a->items.size())
        return setLastError(kCVErrorOutOfRange);
    assignStored(a->items[index], value);
    return setLastError(kCVSuccess);
}

CVResult CVArrayRemoveValueAtIndex(CVMutableArrayRef array, size_t index)
{
    auto* a = checked<ArrayObject>(array);
    if (!a)
        return CVGetLastError();
    if (index >= a->items.size())
        return setLastError(kCVErrorOutOfRange);
    CVTypeRef item = a->items[index];
    a->items.erase(a->items.begin() + static_cast<std::ptrdiff_t>(index));
    releaseStored(item);
    return setLastError(kCVSuccess);
}

CVResult CVArrayRemoveAllValues(CVMutableArrayRef array)
{
    auto* a = checked<ArrayObject>(array);
    if (!a)
        return CVGetLastError();
    auto items = std::move(a->items);
    a->items.clear();
    for (CVTypeRef item : items)
        releaseStored(item);
    return setLastError(kCVSuccess);
}

// ---- Dictionaries ----

CVTypeID CVDictionaryGetTypeID(void)
{
    return kCVTypeIDDictionary;
}

CVMutableDictionaryRef CVDictionaryCreate(void)
{
    setLastError(kCVSuccess);
    return makeDictionary();
}

CVMutableDictionaryRef CVDictionaryCreateCopy(CVDictionaryRef dictionary)
{
    auto* d = checkedDictionary(dictionary);
    return d ? copyDictionary(d) : nullptr;
}

size_t CVDictionaryGetCount(CVDictionaryRef dictionary)
{
    auto* d = checkedDictionary(dictionary);
    return d ? d->entries.size() : 0;
}

CVTypeRef CVDictionaryGetObjectForKey(CVDictionaryRef dictionary, CVStringRef key)
{
    auto* d = checkedDictionary(dictionary);
    auto* k = d ? checked<StringObject>(key) : nullptr;
    if (!k)
        return nullptr;
    CVTypeRef value = dictionaryGet(d, k->text, k->length);
    if (!value)
        setLastError(kCVErrorNotFound);
    return value;
}

CVTypeRef CVDictionaryGetObjectForCStringKey(CVDictionaryRef dictionary, const char* key)
{
    auto* d = checkedDictionary(dictionary);
    if (!d)
        return nullptr;
    if (!key) {
        setLastError(kCVErrorNullReference);
        return nullptr;
    }
    CVTypeRef value = dictionaryGet(d, key, std::strlen(key));
    if (!value)
        setLastError(kCVErrorNotFound);
    return value;
}

CVStringRef CVDictionaryGetKeyAtIndex(CVDictionaryRef dictionary, size_t index)
{
    auto* entry = entryAt(dictionary, index);
    return entry ? entry->first : nullptr;
}

CVTypeRef CVDictionaryGetObjectAtIndex(CVDictionaryRef dictionary, size_t index)
{
    auto* entry = entryAt(dictionary, index);
    return entry ? entry->second : nullptr;
}

CVResult CVDictionarySetObjectForKey(CVMutableDictionaryRef dictionary, CVStringRef key, CVTypeRef value)
{
    auto* d = checkedDictionary(dictionary);
    if (!d || !checked<StringObject>(key) || !checkedObject(value, kCVTypeIDInvalid))
        return CVGetLastError();
    if (value == dictionary)
        return setLastError(kCVErrorInvalidArgument);
    dictionarySet(d, key, value);
    return setLastError(kCVSuccess);
}

CVResult CVDictionarySetObjectForCStringKey(CVMutableDictionaryRef dictionary, const char* key, CVTypeRef value)
{
    if (!key)
        return setLastError(kCVErrorNullReference);
    CVStringRef k = CVConstStringCreateWithCString(key);
    return CVDictionarySetObjectForKey(dictionary, k, value);
}

CVResult CVDictionaryRemoveObjectForKey(CVMutableDictionaryRef dictionary, CVStringRef key)
{
    auto* d = checkedDictionary(dictionary);
    auto* k = d ? checked<StringObject>(key) : nullptr;
    if (!k)
        return CVGetLastError();
    return setLastError(dictionaryRemove(d, k->text, k->length) ? kCVSuccess : kCVErrorNotFound);
}

CVResult CVDictionaryRemoveAllObjects(CVMutableDictionaryRef dictionary)
{
    auto* d = checkedDictionary(dictionary);
    if (!d)
        return CVGetLastError();
    dictionaryClear(d);
    return setLastError(kCVSuccess);
}

// ---- Data ----

CVTypeID CVDataGetTypeID(void)
{
    return kCVTypeIDData;
}

CVDataRef CVDataCreateWithBytes(const void* bytes, size_t length)
{
    if (!bytes && length) {
        setLastError(kCVErrorNullReference);
        return nullptr;
    }
    auto* d = new DataObject;
    if (length) {
        auto* p = static_cast<const uint8_t*>(bytes);
        d->bytes.assign(p, p + length);
    }
    setLastError(kCVSuccess);
    return registerObject(d, kCVTypeIDData);
}

size_t CVDataGetLength(CVDataRef data)
{
    auto* d = checked<DataObject>(data);
    return d ? d->bytes.size() : 0;
}

const uint8_t* CVDataGetBytePtr(CVDataRef data)
{
    auto* d = checked<DataObject>(data);
    return d && !d->bytes.empty() ? d->bytes.data() : nullptr;
}

} // extern "C"
