// The interface of the objects that turn one colour object into another of
// a different signature, and the library's default one. Converters live for
// the whole process; colours only point at them.
#pragma once

#include "colour/NxoColorObjects.h"

namespace nxo {

class ColorSpaceConverter {
public:
    virtual ~ColorSpaceConverter() = default;
    // The signature in which this converter hands colours to other
    // converters on their way to target.
    virtual NxoSignature intermediateSignature(NxoSignature target) const = 0;
    // Sets destination's channels from source converted into destination's
    // signature; 0 or a result code.
    virtual NxoErr convert(nxoColorBase& destination, const nxoColorBase& source) = 0;
};

// The process-wide converter that works with the library's own formulas.
ColorSpaceConverter* nxoDefaultColorConverter();

} // namespace nxo
