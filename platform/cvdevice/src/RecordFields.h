// Checked assignment of record fields from the C interface.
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
