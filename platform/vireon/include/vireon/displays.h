/* Vireon: the display list, display info readers and the video-card curves. */
#ifndef VIREON_DISPLAYS_H
#define VIREON_DISPLAYS_H

#include "vireon/vireon_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The connected displays, in engine order (the primary display first): an array of
 * `count` new handles, given back with CVDisplayInfoListRelease. A display index
 * everywhere in the engine is a position in this list, and equals the display id.
 * VN_CLONE_MODE_ERROR comes with a usable list when two outputs show one picture;
 * CV_ERR_SIMULATION when the simulation file is broken, CV_ERR_NO_DISPLAYS without
 * an X server. No displays at all: null, count 0, no error. */
CVDisplayInfoRef* CVGetDisplayList(int* count, int* error);
void CVDisplayInfoListRelease(CVDisplayInfoRef* list, int count);

/* New strings, released by the caller. The name is the EDID monitor name or the
 * output name, and may be empty for a simulated display; the hardware id is the
 * EDID manufacturer and product code ("LVN2417"), empty without EDID. */
CVUniStringRef CVDisplayInfoGetDisplayName(CVDisplayInfoRef info, int* error);
CVUniStringRef CVDisplayInfoGetDisplayHardwareId(CVDisplayInfoRef info, int* error);
/* The X output name, which is also the name Qt gives the screen (for a simulated
 * display the output it stands for, by default "SIM-<n>"). */
CVUniStringRef CVDisplayInfoGetOutputName(CVDisplayInfoRef info, int* error);
int CVDisplayInfoGetDisplayId(CVDisplayInfoRef info, int* error);
int CVDisplayInfoGetIsPrimary(CVDisplayInfoRef info, int* error);
int CVDisplayInfoGetIsAppleDisplay(CVDisplayInfoRef info, int* error);
void CVDisplayInfoGetBounds(CVDisplayInfoRef info, int* x, int* y, int* width, int* height, int* error);

/* Video-card curves: `count` entries, the red block, then green, then blue (768 for
 * 256 per channel; other multiples of 3 from 6 up are resampled). */
void CVSetLUTs(int displayIndex, const uint16_t* entries, int count, int* error);
void CVSetLinearLUTs(int displayIndex, int* error);
/* The display's current curves, 768 entries; CV_ERR_BUFFER_TOO_SMALL below that. */
void CVGetLUTs(int displayIndex, uint16_t* buffer, int capacity, int* count, int* error);

#ifdef __cplusplus
}
#endif

#endif
