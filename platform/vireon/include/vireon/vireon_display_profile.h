/* Vireon: display-profile parameters and display-profile objects (targets, patches, build, save). */
#ifndef VIREON_VIREON_DISPLAY_PROFILE_H
#define VIREON_VIREON_DISPLAY_PROFILE_H

#include "vireon/vireon_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* White-point illuminants of CVProfileDisplayParamsSetWhitePointCIEIlluminant. */
enum {
    CV_WHITE_NATIVE = 0,
    CV_WHITE_D50 = 1,
    CV_WHITE_D65 = 2,
    CV_WHITE_D55 = 3,
    CV_WHITE_D75 = 4,
    CV_WHITE_D93 = 5
};

/* Tone curves of CVProfileDisplayParamsSetToneCurve. */
enum {
    CV_TONE_GAMMA = 0,
    CV_TONE_SRGB = 1,
    CV_TONE_LSTAR = 2
};

/* Luminance types of CVProfileDisplayParamsSetLuminanceType: the most the target white
 * allows, or the target luminance (CVProfileDisplayParamsSetTargetLuminance). */
enum {
    CV_LUMINANCE_NATIVE = 0,
    CV_LUMINANCE_TARGET = 1,
    CV_LUMINANCE_MAXIMUM = 2
};

/* Parameters. Defaults: version 2, gamma 2.2 (tone curve gamma), white D65, luminance maximum,
 * ambient -1 (none), no CIECAM02, round one of 11-step ramps with secondaries and a 3-level grid,
 * round two of 3 interleaved 25-step neutral ramps, 173 patches in all. */
CVProfileDisplayParamsRef CVProfileDisplayParamsCreate(int* error);
CVProfileDisplayParamsRef CVProfileDisplayParamsCopy(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsRelease(CVProfileDisplayParamsRef params);

void CVProfileDisplayParamsSetProfileVersion(CVProfileDisplayParamsRef params, int version, int* error); /* 2 or 4 */
int CVProfileDisplayParamsGetProfileVersion(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetGamma(CVProfileDisplayParamsRef params, double gamma, int* error); /* 1.0..3.0 */
double CVProfileDisplayParamsGetGamma(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetToneCurve(CVProfileDisplayParamsRef params, int toneCurve, int* error);
int CVProfileDisplayParamsGetToneCurve(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetWhitePointCIEIlluminant(CVProfileDisplayParamsRef params, int illuminant, int* error);
int CVProfileDisplayParamsGetWhitePointCIEIlluminant(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetLuminanceType(CVProfileDisplayParamsRef params, int type, int* error);
int CVProfileDisplayParamsGetLuminanceType(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetTargetLuminance(CVProfileDisplayParamsRef params, double cdm2, int* error);
double CVProfileDisplayParamsGetTargetLuminance(CVProfileDisplayParamsRef params, int* error);
/* Non-zero: building fails with CV_ERR_TARGET_UNREACHABLE when the target luminance cannot be reached. */
void CVProfileDisplayParamsSetHitTargetLuminosity(CVProfileDisplayParamsRef params, int hit, int* error);
int CVProfileDisplayParamsGetHitTargetLuminosity(CVProfileDisplayParamsRef params, int* error);
/* Room light in lux; negative for none. With CIECAM02 it sets the tone curve's surround. */
void CVProfileDisplayParamsSetAmbient(CVProfileDisplayParamsRef params, double lux, int* error);
double CVProfileDisplayParamsGetAmbient(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetUseCIECAM02(CVProfileDisplayParamsRef params, int use, int* error);
int CVProfileDisplayParamsGetUseCIECAM02(CVProfileDisplayParamsRef params, int* error);
/* Kept for callers; Linux has no WCS profiles, so it writes nothing. */
void CVProfileDisplayParamsSetWriteWCSTag(CVProfileDisplayParamsRef params, int write, int* error);
int CVProfileDisplayParamsGetWriteWCSTag(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetDisplayType(CVProfileDisplayParamsRef params, int type, int* error);
int CVProfileDisplayParamsGetDisplayType(CVProfileDisplayParamsRef params, int* error);

/* Target rounds. */
void CVProfileDisplayParamsSetCreateSecondaryRamps(CVProfileDisplayParamsRef params, int create, int* error);
int CVProfileDisplayParamsGetCreateSecondaryRamps(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetNumInitialPatchSet(CVProfileDisplayParamsRef params, int steps, int* error); /* 2..64 */
int CVProfileDisplayParamsGetNumInitialPatchSet(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetNumIterativeGridPoints(CVProfileDisplayParamsRef params, int points,
                                                     int* error); /* 2..9 */
int CVProfileDisplayParamsGetNumIterativeGridPoints(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetNumIterativeNeutralRamps(CVProfileDisplayParamsRef params, int ramps,
                                                       int* error); /* 0..8 */
int CVProfileDisplayParamsGetNumIterativeNeutralRamps(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetNumIterativeNeutralSteps(CVProfileDisplayParamsRef params, int steps,
                                                       int* error); /* 2..256 */
int CVProfileDisplayParamsGetNumIterativeNeutralSteps(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetPatchBudget(CVProfileDisplayParamsRef params, int patches, int* error); /* 20..2000 */
int CVProfileDisplayParamsGetPatchBudget(CVProfileDisplayParamsRef params, int* error);

/* Name-value maps: Set copies the map; Get answers a new copy (the caller releases it),
 * null without error when none was set. The dictionary becomes the profile's 'meta' tag. */
void CVProfileDisplayParamsSetDictTagMap(CVProfileDisplayParamsRef params, CVNameValueMapRef map, int* error);
CVNameValueMapRef CVProfileDisplayParamsGetDictTagMap(CVProfileDisplayParamsRef params, int* error);
void CVProfileDisplayParamsSetCustomAttributes(CVProfileDisplayParamsRef params, CVNameValueMapRef map, int* error);
CVNameValueMapRef CVProfileDisplayParamsGetCustomAttributes(CVProfileDisplayParamsRef params, int* error);

/* Display-profile objects. The object keeps a copy of the parameters. */
CVDisplayProfileObjectRef CVDisplayProfileObjectRefCreate(CVProfileDisplayParamsRef params, int* error);
void CVDisplayProfileObjectRefRelease(CVDisplayProfileObjectRef object);
/* Takes a copy of new parameters; patches and flare measurements stay, a built profile is dropped. */
int CVDisplayProfileObjectModifyParameters(CVDisplayProfileObjectRef object, CVProfileDisplayParamsRef params);
/* The next round of targets (RGB colours 0..255, whole numbers): round one while no patches are set,
 * round two (from the patches set) afterwards; none once the patch budget is used.
 * Free the array with CVReleaseChart. */
CVColorRef* CVDisplayProfileObjectGetNextTarget(CVDisplayProfileObjectRef object, int* count, int* error);
/* Replaces the object's patches: RGB targets and their XYZ (cd/m^2) measurements. */
int CVDiplayProfileObjectSetPatches(CVDisplayProfileObjectRef object, CVColorRef* targets, CVColorRef* measurements,
                                    int count);
/* XYZ readings of the light the room reflects off the dark screen at `lux`. */
int CVDiplayProfileObjectAddFlareMeasurements(CVDisplayProfileObjectRef object, CVColorRef* colors, int count,
                                              double lux);
int CVDiplayProfileObjectBuildProfile(CVDisplayProfileObjectRef object);
/* Writes the built profile to path (a temporary file beside it, then a rename), embedding the
 * CxF3 document: the given one (may be null) completed with the object's patches, flare
 * measurements and parameters. Malformed CxF3 text fails with CV_ERR_CXF3_PARSE, a file system
 * without room for the file with CV_ERR_DISK_FULL, any other failed write with CV_ERR_FILE_WRITE;
 * after a failed write errno holds the system's reason (ENOSPC, EROFS, EACCES, ENOENT...). */
int CVDisplayProfileObjectSaveProfile(CVDisplayProfileObjectRef object, CVUniStringRef cxfDocument,
                                      CVUniStringRef path);

#ifdef __cplusplus
}
#endif

#endif
