// Checked access to record fields from the C interface.
#pragma once

#include "Values.h"

namespace cvd {

// Stores value (null clears) when it is null or a live T; else the error.
template <class T>
CVResult setTypedField(CVTypeRef& slot, CVTypeRef value)
{
    if (value && !checked<T>(value))
        return CVGetLastError();
    assignStored(slot, value);
    return setLastError(kCVSuccess);
}

// Keyed values of a record's dictionary: null value removes the key.
CVResult setKeyedValue(CVDictionaryRef dictionary, CVStringRef key, CVTypeRef value);
CVTypeRef getKeyedValue(CVDictionaryRef dictionary, CVStringRef key);

} // namespace cvd

// The C accessors of one record field. Each checks that the record is a live
// Record first; for anything else checked() has set the error, a getter
// answers the field type's zero and a setter that error. The field's type is
// the accessor's, so a declaration that disagrees does not compile.

// Reads the field.
#define CV_RECORD_GETTER(Record, function, field)                                                                      \
    decltype(Record::field) function(CVTypeRef record)                                                                 \
    {                                                                                                                  \
        auto* r = cvd::checked<Record>(record);                                                                        \
        return r ? r->field : decltype(Record::field){};                                                               \
    }

// Stores a plain value (a flag, a number) in the field.
#define CV_RECORD_VALUE_SETTER(Record, function, field)                                                                \
    CVResult function(CVTypeRef record, decltype(Record::field) value)                                                 \
    {                                                                                                                  \
        auto* r = cvd::checked<Record>(record);                                                                        \
        if (!r)                                                                                                        \
            return CVGetLastError();                                                                                   \
        r->field = value;                                                                                              \
        return kCVSuccess;                                                                                             \
    }

// Stores a reference to a live Value, or null, in the field.
#define CV_RECORD_SETTER(Record, Value, function, field)                                                               \
    CVResult function(CVTypeRef record, CVTypeRef value)                                                               \
    {                                                                                                                  \
        auto* r = cvd::checked<Record>(record);                                                                        \
        return r ? cvd::setTypedField<Value>(r->field, value) : CVGetLastError();                                      \
    }

// Reads one key of the field's dictionary.
#define CV_RECORD_KEYED_GETTER(Record, function, field)                                                                \
    CVTypeRef function(CVTypeRef record, CVStringRef key)                                                              \
    {                                                                                                                  \
        auto* r = cvd::checked<Record>(record);                                                                        \
        return r ? cvd::getKeyedValue(r->field, key) : nullptr;                                                        \
    }

// Sets one key of the field's dictionary (a null value removes it).
#define CV_RECORD_KEYED_SETTER(Record, function, field)                                                                \
    CVResult function(CVTypeRef record, CVStringRef key, CVTypeRef value)                                              \
    {                                                                                                                  \
        auto* r = cvd::checked<Record>(record);                                                                        \
        return r ? cvd::setKeyedValue(r->field, key, value) : CVGetLastError();                                        \
    }

// The count, the lookup by index and the append of a list field of live
// Items, each item retained by the record.
#define CV_RECORD_LIST(Record, Item, field, countFunction, atIndexFunction, addFunction)                               \
    size_t countFunction(CVTypeRef record)                                                                             \
    {                                                                                                                  \
        auto* r = cvd::checked<Record>(record);                                                                        \
        return r ? r->field.size() : 0;                                                                                \
    }                                                                                                                  \
    CVTypeRef atIndexFunction(CVTypeRef record, size_t index)                                                          \
    {                                                                                                                  \
        auto* r = cvd::checked<Record>(record);                                                                        \
        return r ? cvd::itemAtIndex(r->field, index) : nullptr;                                                        \
    }                                                                                                                  \
    CVResult addFunction(CVTypeRef record, CVTypeRef item)                                                             \
    {                                                                                                                  \
        auto* r = cvd::checked<Record>(record);                                                                        \
        if (!r || !cvd::checked<Item>(item))                                                                           \
            return CVGetLastError();                                                                                   \
        r->field.push_back(cvd::retainStored(item));                                                                   \
        return kCVSuccess;                                                                                             \
    }
