/* Vireon: opening ICC profiles, reading them, and their video-card curves. */
#ifndef VIREON_PROFILE_H
#define VIREON_PROFILE_H

#include "vireon/vireon_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the profile file. CV_ERR_FILE_NOT_FOUND, CV_ERR_FILE_READ, or
 * CV_ERR_NOT_ICC_PROFILE for a truncated, corrupt or foreign file. */
CVProfileRef CVProfileFromPathCreate(CVUniStringRef path, int* error);
void CVProfileRelease(CVProfileRef profile);

/* New strings, released by the caller. */
CVUniStringRef CVProfileGetPath(CVProfileRef profile, int* error);
/* The 'desc' text (English where there is a choice); CV_ERR_TAG_MISSING without one. */
CVUniStringRef CVProfileGetDescription(CVProfileRef profile, int* error);
/* Header signatures as four characters: class "mntr", "prtr", "scnr", …; creator e.g.
 * "CVCM" for profiles this engine built. Trailing zero bytes are dropped. */
CVUniStringRef CVProfileGetDeviceClass(CVProfileRef profile, int* error);
CVUniStringRef CVProfileGetCreator(CVProfileRef profile, int* error);
/* The data colour space as a CV_COLORSPACE_… code (RGB 5, CMYK 9, …). */
int CVProfileGetColorSpace(CVProfileRef profile, int* error);
/* The 'meta' dictionary as a new map (empty when the profile has none). */
CVNameValueMapRef CVProfileGetMetaDataMap(CVProfileRef profile, int* error);

/* The CxF3 document this engine embedded in the profile at `path`, as a new string;
 * CV_ERR_TAG_MISSING for a profile without one. */
CVUniStringRef CVProfileGetCxfDataBuffer(CVUniStringRef path, int* error);

/* The profile's 'vcgt' curves, 256 entries per channel: red, green, blue (768).
 * Nothing is written and CV_ERR_BUFFER_TOO_SMALL is reported when `capacity` is
 * below 768; CV_ERR_NO_VCGT for a profile without curves. `count` gets the number
 * of entries written. */
void CVProfileExtractLutData(CVUniStringRef path, uint16_t* buffer, int capacity, int* count, int* error);

#ifdef __cplusplus
}
#endif

#endif
