/* Vireon: CxF3 streams, one CxF3 document each. */
#ifndef VIREON_VIREON_CXF3_H
#define VIREON_VIREON_CXF3_H

#include "vireon/vireon_base.h"

#ifdef __cplusplus
extern "C" {
#endif

CVCxf3StreamRef CVCxf3OpenStream(int* error);
void CVCxf3CloseStream(CVCxf3StreamRef stream);

/* Appends one object of type `objectType` per colour; answers the object type as a new
 * string (the caller releases it). `params` may be null. */
CVUniStringRef CVCxf3AddColors(CVCxf3StreamRef stream, CVUniStringRef objectType, CVColorRef* colors, int count,
                               CVProfileDisplayParamsRef params, int* error);
/* Replaces the document's display-profile parameters and its custom attributes. */
void CVCxf3AddProfileParams(CVCxf3StreamRef stream, CVProfileDisplayParamsRef params, int* error);
void CVCxf3AddCustomAttributes(CVCxf3StreamRef stream, CVNameValueMapRef map, int* error);

/* The document as UTF-8 text, owned by the stream until its next write or close.
 * On failure null, and `message` (may be null) receives a new string saying why. */
const char* CVCxf3WriteStream(CVCxf3StreamRef stream, CVUniStringRef* message, int* error);
/* Replaces the stream's document by the one in `text` (UTF-8, `length` bytes); on
 * CV_ERR_CXF3_PARSE the document stays as it was. */
void CVCxf3ReadStream(CVCxf3StreamRef stream, const char* text, int length, int* error);

/* The colours of every object of that type, in document order (free with CVReleaseChart);
 * CV_ERR_CXF3_CONTENT and null when the document has none. */
CVColorRef* CVCxf3GetColors(CVCxf3StreamRef stream, CVUniStringRef objectType, int* count, int* error);
/* Fills params from the document (CV_ERR_CXF3_CONTENT when it holds none), and map with its custom attributes. */
void CVCxf3GetDisplayProfileParams(CVCxf3StreamRef stream, CVProfileDisplayParamsRef params, int* error);
void CVCxf3GetCustomAttributes(CVCxf3StreamRef stream, CVNameValueMapRef map, int* error);

#ifdef __cplusplus
}
#endif

#endif
