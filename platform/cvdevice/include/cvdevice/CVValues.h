/* Value objects: strings, numbers, arrays, ordered dictionaries, data. */
#ifndef CVDEVICE_CVVALUES_H
#define CVDEVICE_CVVALUES_H

#include <wchar.h>

#include "CVBase.h"

CV_EXTERN_C_BEGIN

/* ---- Strings (UTF-8, immutable) ---- */

enum {
    kCVStringEncodingUTF8 = 0
};
enum {
    kCVCompareCaseInsensitive = 1
};

CV_EXPORT CVTypeID CVStringGetTypeID(void);
/* New string with a copy of the text; null text gives null. */
CV_EXPORT CVStringRef CVStringCreateWithCString(const char* text);
CV_EXPORT CVStringRef CVStringCreateWithBytes(const char* bytes, size_t length);
CV_EXPORT CVStringRef CVStringCreateWithFormat(const char* format, ...) CV_PRINTF(1, 2);
/* From a wide (UTF-32) text, as the plug-in entry point receives its arguments. */
CV_EXPORT CVStringRef CVStringCreateWithWideCString(const wchar_t* text);
/* The double as text that reads back exactly ("%.17g"). */
CV_EXPORT CVStringRef CVStringCreateWithDouble(double value);
/* Constant strings: interned, never freed; CVRetain and CVRelease do nothing
 * to them, so callers need not release them. Use for keys and fixed words. */
CV_EXPORT CVStringRef CVConstStringCreateWithCString(const char* text);
/* As CVConstStringCreateWithCString; encoding must be kCVStringEncodingUTF8. */
CV_EXPORT CVStringRef CVStringWithCStringUsingEncoding(const char* text, int encoding);

/* NUL-terminated UTF-8 text, lent; null for a bad reference. */
CV_EXPORT const char* CVStringGetCString(CVStringRef string);
CV_EXPORT size_t CVStringGetLength(CVStringRef string); /* bytes */
/* 0 equal, negative or positive as a orders before or after b; options 0 or
 * kCVCompareCaseInsensitive (ASCII letters). A bad reference orders first. */
CV_EXPORT int CVStringCompare(CVStringRef a, CVStringRef b, int options);
/* strtod of the text in the "C" locale; 0.0 for text that is not a number. */
CV_EXPORT double CVStringGetDoubleValue(CVStringRef string);
/* strtol of the text (base 10); 0 for text that is not a number. */
CV_EXPORT long CVStringGetIntegerValue(CVStringRef string);

/* ---- Numbers (integer, double or boolean; immutable) ---- */

CV_EXPORT CVTypeID CVNumberGetTypeID(void);
CV_EXPORT CVNumberRef CVNumberCreateWithInteger(int64_t value);
CV_EXPORT CVNumberRef CVNumberCreateWithDouble(double value);
CV_EXPORT CVNumberRef CVNumberCreateWithBoolean(bool value);
/* New reference (release it); same as CVNumberCreateWithDouble. */
CV_EXPORT CVNumberRef CVNumberWithDouble(double value);
CV_EXPORT bool CVNumberIsFloat(CVNumberRef number);
CV_EXPORT bool CVNumberIsBoolean(CVNumberRef number);
/* Conversions: doubles truncate toward zero, booleans are 0/1; 0 on error. */
CV_EXPORT int64_t CVNumberGetInteger(CVNumberRef number);
CV_EXPORT double CVNumberGetDouble(CVNumberRef number);
CV_EXPORT float CVNumberGetFloat(CVNumberRef number);
/* Nonzero value is true. */
CV_EXPORT bool CVNumberGetBoolean(CVNumberRef number);

/* ---- Arrays (mutable, ordered, hold a reference to each element) ---- */

CV_EXPORT CVTypeID CVArrayGetTypeID(void);
CV_EXPORT CVMutableArrayRef CVArrayCreate(void);
/* Shallow copy: a new array holding the same elements. */
CV_EXPORT CVMutableArrayRef CVArrayCreateCopy(CVArrayRef array);
/* New array of strings from C texts. */
CV_EXPORT CVMutableArrayRef CVArrayCreateWithCStrings(const char* const* texts, size_t count);
CV_EXPORT size_t CVArrayGetCount(CVArrayRef array);
/* Lent; null when the index is out of range. */
CV_EXPORT CVTypeRef CVArrayGetValueAtIndex(CVArrayRef array, size_t index);
CV_EXPORT CVResult CVArrayAppendValue(CVMutableArrayRef array, CVTypeRef value);
CV_EXPORT CVResult CVArraySetValueAtIndex(CVMutableArrayRef array, size_t index, CVTypeRef value);
CV_EXPORT CVResult CVArrayRemoveValueAtIndex(CVMutableArrayRef array, size_t index);
CV_EXPORT CVResult CVArrayRemoveAllValues(CVMutableArrayRef array);

/* ---- Dictionaries (mutable, keys are strings, kept in insertion order) ---- */

CV_EXPORT CVTypeID CVDictionaryGetTypeID(void);
CV_EXPORT CVMutableDictionaryRef CVDictionaryCreate(void);
CV_EXPORT CVMutableDictionaryRef CVDictionaryCreateCopy(CVDictionaryRef dictionary);
CV_EXPORT size_t CVDictionaryGetCount(CVDictionaryRef dictionary);
/* Lent; keys compare by exact bytes. Null when absent. */
CV_EXPORT CVTypeRef CVDictionaryGetObjectForKey(CVDictionaryRef dictionary, CVStringRef key);
CV_EXPORT CVTypeRef CVDictionaryGetObjectForCStringKey(CVDictionaryRef dictionary, const char* key);
CV_EXPORT CVStringRef CVDictionaryGetKeyAtIndex(CVDictionaryRef dictionary, size_t index);
CV_EXPORT CVTypeRef CVDictionaryGetObjectAtIndex(CVDictionaryRef dictionary, size_t index);
/* A new key goes last; an existing key keeps its place and gets the new value. */
CV_EXPORT CVResult CVDictionarySetObjectForKey(CVMutableDictionaryRef dictionary, CVStringRef key, CVTypeRef value);
CV_EXPORT CVResult CVDictionarySetObjectForCStringKey(CVMutableDictionaryRef dictionary, const char* key,
                                                      CVTypeRef value);
CV_EXPORT CVResult CVDictionaryRemoveObjectForKey(CVMutableDictionaryRef dictionary, CVStringRef key);
CV_EXPORT CVResult CVDictionaryRemoveAllObjects(CVMutableDictionaryRef dictionary);

/* ---- Data (immutable bytes) ---- */

CV_EXPORT CVTypeID CVDataGetTypeID(void);
/* Copies the bytes; a null pointer with length 0 gives empty data. */
CV_EXPORT CVDataRef CVDataCreateWithBytes(const void* bytes, size_t length);
CV_EXPORT size_t CVDataGetLength(CVDataRef data);
/* Lent; may be null for empty data. */
CV_EXPORT const uint8_t* CVDataGetBytePtr(CVDataRef data);

CV_EXTERN_C_END

#endif
