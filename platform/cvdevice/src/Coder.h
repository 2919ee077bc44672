// The coder's byte format, for the C interface and the transports.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "Object.h"

namespace cvd {

// Appends the encoding of root; false (and nothing usable) when the graph
// holds an object that cannot be encoded or nests too deep.
bool encodeObject(CVTypeRef root, std::vector<uint8_t>& out);
// Decodes one complete encoding in time linear in its length; null with
// *result set on any defect, kCVErrorOutOfRange when it holds more than
// maxElements values (each string, number, key, record field counts one).
CVTypeRef decodeObject(const uint8_t* bytes, size_t length, CVResult* result,
                       size_t maxElements = std::numeric_limits<size_t>::max());

} // namespace cvd
