/* Measurement sets, measurements and measurement colours.
 *
 * A set holds measurements in order; a measurement has a mode ("Reflective",
 * "Emissive", "Ambient") and colours in order; a colour has a colour-space
 * name ("Spectral", "Lab", "XYZ", "LUX", ...), its values as number texts and
 * string attributes ("Range" = "380,730", ...).
 */
#ifndef CVDEVICE_CVMEASUREMENT_H
#define CVDEVICE_CVMEASUREMENT_H

#include "CVBase.h"

CV_EXTERN_C_BEGIN

/* ---- Sets ---- */

CV_EXPORT CVTypeID CVMeasurementSetGetTypeID(void);
CV_EXPORT CVMeasurementSetRef CVMeasurementSetCreate(void);
CV_EXPORT size_t CVMeasurementSetGetCount(CVMeasurementSetRef set);
/* Lent; null past the end. */
CV_EXPORT CVMeasurementRef CVMeasurementSetGetMeasurementAtIndex(CVMeasurementSetRef set, size_t index);
CV_EXPORT CVResult CVMeasurementSetAddMeasurement(CVMeasurementSetRef set, CVMeasurementRef measurement);

/* ---- Measurements ---- */

CV_EXPORT CVTypeID CVMeasurementGetTypeID(void);
/* New measurement with the mode (null: no mode). */
CV_EXPORT CVMeasurementRef CVMeasurementCreate(CVStringRef mode);
CV_EXPORT CVResult CVMeasurementSetMode(CVMeasurementRef measurement, CVStringRef mode);
CV_EXPORT CVStringRef CVMeasurementGetMode(CVMeasurementRef measurement);
CV_EXPORT CVResult CVMeasurementAddColor(CVMeasurementRef measurement, CVMeasurementColorRef color);
CV_EXPORT size_t CVMeasurementGetColorCount(CVMeasurementRef measurement);
CV_EXPORT CVMeasurementColorRef CVMeasurementGetColorAtIndex(CVMeasurementRef measurement, size_t index);
/* First colour of that colour-space name (exact), lent; null when none. */
CV_EXPORT CVMeasurementColorRef CVMeasurementGetColorForColorSpace(CVMeasurementRef measurement, CVStringRef space);
/* New array with the colour-space name of every colour, in order (a name
 * appears as often as it is used). */
CV_EXPORT CVArrayRef CVMeasurementCopyColorSpaces(CVMeasurementRef measurement);
/* New array with the value texts of the first colour of that space; null when
 * the measurement has no such colour. */
CV_EXPORT CVArrayRef CVMeasurementCopyColorValuesForColorSpace(CVMeasurementRef measurement, CVStringRef space);
/* String attributes of the measurement itself. */
CV_EXPORT CVResult CVMeasurementSetAttribute(CVMeasurementRef measurement, CVStringRef key, CVTypeRef value);
CV_EXPORT CVTypeRef CVMeasurementGetAttribute(CVMeasurementRef measurement, CVStringRef key);

/* ---- Colours ---- */

CV_EXPORT CVTypeID CVMeasurementColorGetTypeID(void);
CV_EXPORT CVMeasurementColorRef CVMeasurementColorCreate(CVStringRef colorSpace);
CV_EXPORT CVStringRef CVMeasurementColorGetColorSpace(CVMeasurementColorRef color);
/* Values as an array of number texts (the colour keeps its own copy of the array). */
CV_EXPORT CVResult CVMeasurementColorSetValues(CVMeasurementColorRef color, CVArrayRef values);
/* Convenience: the doubles written as exact texts ("%.17g"). */
CV_EXPORT CVResult CVMeasurementColorSetDoubleValues(CVMeasurementColorRef color, const double* values, size_t count);
/* Lent; an empty array when no values were set. */
CV_EXPORT CVArrayRef CVMeasurementColorGetValues(CVMeasurementColorRef color);
CV_EXPORT size_t CVMeasurementColorGetNumberOfValues(CVMeasurementColorRef color);
/* New buffer of CVMeasurementColorGetNumberOfValues doubles (texts read with
 * CVStringGetDoubleValue, numbers directly); free it with
 * CVRuntimeDeallocate(&buffer). Null for no values or a bad reference. */
CV_EXPORT double* CVMeasurementColorCopyDoubleValues(CVMeasurementColorRef color);
CV_EXPORT CVResult CVMeasurementColorSetAttribute(CVMeasurementColorRef color, CVStringRef key, CVTypeRef value);
/* Lent; null when absent. */
CV_EXPORT CVTypeRef CVMeasurementColorGetAttribute(CVMeasurementColorRef color, CVStringRef key);
CV_EXPORT CVDictionaryRef CVMeasurementColorGetAttributes(CVMeasurementColorRef color);

CV_EXTERN_C_END

#endif
