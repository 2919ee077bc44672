/*
 * Vireon, the profile-building engine: shared base of the C interface.
 *
 * Which header holds what:
 *   vireon_base.h      error codes, opaque handles, engine strings, name-value maps,
 *                      the private tag signatures of the profiles the engine writes
 *   displays.h         display list, display info readers, video-card curves
 *   profile.h          opening profiles and the profile readers, curve extraction
 *   install.h          installation, activation, the displays' active profiles
 *   display_backend.h  (C++) display enumeration and gamma ramps shared with the colour library
 *   the profile-building half adds its own headers (parameters, display-profile
 *   objects, targets, CxF3 streams, colours and transforms); vireon.h includes all.
 *
 * Conventions: every handle is owned by whoever created or copied it and is given
 * back with its release call; a call that does not return a code reports one through
 * its last argument (int*, may be null), 0 for success. Texts are UTF-16 (char16_t).
 */
#ifndef VIREON_VIREON_BASE_H
#define VIREON_VIREON_BASE_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes. 100-199 belong to strings, maps, displays, curves, profiles and
 * installation; 200-299 to profile building, CxF3 streams, colours and transforms.
 * The program gives 46, 100 (vireon_color.h) and 105 fixed meanings of their own:
 * no other code may take those values. */
enum {
    CV_NO_ERROR = 0,
    CV_ERR_BAD_ARGUMENT = 106, /* null handle or pointer, negative count */
    CV_ERR_OUT_OF_MEMORY = 101,
    CV_ERR_DISPLAY_INDEX = 102,   /* display index outside the display list */
    CV_ERR_NO_DISPLAYS = 103,     /* no display backend answered (no X server, no simulation) */
    CV_ERR_DISPLAY_BACKEND = 104, /* the X server or the simulation refused a request */
    VN_CLONE_MODE_ERROR = 105,    /* two displays mirror each other; the list is still given */
    CV_ERR_FILE_NOT_FOUND = 110,
    CV_ERR_FILE_READ = 111,
    CV_ERR_FILE_WRITE = 112,
    CV_ERR_NOT_ICC_PROFILE = 113,     /* truncated, corrupt or not an ICC profile */
    CV_ERR_NO_VCGT = 114,             /* the profile carries no video-card curves */
    CV_ERR_BUFFER_TOO_SMALL = 115,    /* nothing was written into the caller's buffer */
    CV_ERR_TAG_MISSING = 116,         /* the profile lacks the tag asked for */
    CV_ERR_NOT_FOUND = 117,           /* no such name in a name-value map */
    CV_ERR_LUT_SIZE = 118,            /* curve data of the wrong length */
    CV_ERR_COLOR_DIRECTORY = 119,     /* the colour directory or the association file cannot be written */
    CV_ERR_SIMULATION = 120,          /* the simulation file cannot be read or does not parse */
    CV_ERR_NO_ACTIVE_PROFILE = 121,   /* no profile is associated with the display */
    CV_ERR_WRONG_PROFILE_CLASS = 122, /* a display profile was expected */
    CV_ERR_DISK_FULL = 123,           /* no room left where the file was to go (disk full or quota used up) */
    CV_ERR_INTERNAL = 199
};

/* Private tags of the profiles this engine writes. The CxF3 document of the run is
 * stored under CV_CXF3_TAG_SIGNATURE as an ICC 'text' type element holding UTF-8
 * (see src/core/private_tags.h for the one reader and writer). */
#define CV_CXF3_TAG_SIGNATURE 0x48437866u /* 'HCxf' */
#define CV_VCGT_TAG_SIGNATURE 0x76636774u /* 'vcgt' */

/* Colour-space codes answered by CVProfileGetColorSpace and used for colours. */
enum {
    CV_COLORSPACE_XYZ = 0,
    CV_COLORSPACE_LAB = 1,
    CV_COLORSPACE_GRAY = 2,
    CV_COLORSPACE_RGB = 5,
    CV_COLORSPACE_CMY = 8,
    CV_COLORSPACE_CMYK = 9,
    CV_COLORSPACE_OTHER = 99
};

/* Opaque handles. */
typedef struct CVUniString* CVUniStringRef;
typedef struct CVNameValueMap* CVNameValueMapRef;
typedef struct CVDisplayInfo* CVDisplayInfoRef;
typedef struct CVProfile* CVProfileRef;
typedef struct CVProfileDisplayParams* CVProfileDisplayParamsRef;
typedef struct CVDisplayProfileObject* CVDisplayProfileObjectRef;
typedef struct CVCxf3Stream* CVCxf3StreamRef;
typedef struct CVColor* CVColorRef;
typedef struct CVTransform* CVTransformRef;

/* The engine's log. Every failure is told as one line "<call>: <why> (error N)"
 * with its code (0 for a line that is no failure). By default the lines go to
 * standard error as "vireon: <line>"; a host installs a handler to keep them in
 * its own log, and null brings standard error back. The handler may be called
 * from any thread that calls the engine, one line at a time; it must not call
 * CVSetLogHandler. */
typedef void (*CVLogHandlerFunction)(void* context, int code, const char* text);
void CVSetLogHandler(CVLogHandlerFunction handler, void* context);

/* Engine strings. Create calls copy the zero-terminated text; null text gives null. */
CVUniStringRef CVUniStringCreate(const char16_t* text);
CVUniStringRef CVUniStringCreateWithLength(const char16_t* text, int length);
CVUniStringRef CVUniStringCreateFromWide(const wchar_t* text);
CVUniStringRef CVUniStringCopy(CVUniStringRef string);
int CVUniStringGetLength(CVUniStringRef string); /* UTF-16 units; 0 for null */
/* A new zero-terminated UTF-16 copy, given back with CVUniCStringRelease (it is
 * allocated with new[], so C++ callers may also delete[] it). */
char16_t* CVUniStringCopyCStringData(CVUniStringRef string);
void CVUniCStringRelease(char16_t* data);
/* A new zero-terminated wide copy, given back with CVWideCStringRelease. */
wchar_t* CVUniStringToWide(CVUniStringRef string);
void CVWideCStringRelease(wchar_t* data);
void CVUniStringRelease(CVUniStringRef string);

/* Name-value maps: ordered by first insertion; adding an existing name replaces its value. */
CVNameValueMapRef CVNameValueMapCreate(int* error);
CVNameValueMapRef CVNameValueMapCopy(CVNameValueMapRef map, int* error);
void CVNameValueMapAddValue(CVNameValueMapRef map, CVUniStringRef name, CVUniStringRef value, int* error);
int CVNameValueMapGetCount(CVNameValueMapRef map);
/* A new array of new name strings (null for an empty map); give it back with CVNameValueMapReleaseNames. */
CVUniStringRef* CVNameValueMapGetNames(CVNameValueMapRef map, int* count, int* error);
void CVNameValueMapReleaseNames(CVUniStringRef* names, int count);
/* A new string with the value of name; CV_ERR_NOT_FOUND and null when there is none. */
CVUniStringRef CVNameValueMapGetValue(CVNameValueMapRef map, CVUniStringRef name, int* error);
void CVNameValueMapRelease(CVNameValueMapRef map);

#ifdef __cplusplus
}
#endif

#endif
