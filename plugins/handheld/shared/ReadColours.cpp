/*
 * Builds the two colour representations from the SDK's float arrays, copying them into doubles.
 * Spectra always get the fixed "380,730" range. Plug-ins add their own attributes to the returned
 * objects.
 */
#include "ReadColours.h"

#include <iterator>
#include <vector>

namespace handheld {

CalvoraDevice::ColorRepresentation spectralColour(const float (&bands)[kSpectrumBands])
{
    CalvoraDevice::ColorRepresentation spectral("Spectral");
    spectral.setAttributeForKey("Range", "380,730");
    spectral.setValues(std::vector<double>(std::begin(bands), std::end(bands)));
    return spectral;
}

CalvoraDevice::ColorRepresentation labColour(const float (&lab)[3])
{
    CalvoraDevice::ColorRepresentation cielab("Lab");
    cielab.setValues(std::vector<double>(std::begin(lab), std::end(lab)));
    return cielab;
}

} // namespace handheld
