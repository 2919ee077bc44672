/* Vireon: installing display profiles and the displays' active profiles. */
#ifndef VIREON_INSTALL_H
#define VIREON_INSTALL_H

#include "vireon/vireon_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the display profile at `path` into the colour directory, loads its 'vcgt'
 * curves into the display (linear curves for a profile without them), makes it the
 * display's profile and, under X, publishes it as _ICC_PROFILE / _ICC_PROFILE_<n>.
 * On any failure nothing is left changed: no copy, no association, the old curves. */
void CVInstallActivateDisplayProfile(CVUniStringRef path, int displayIndex, int* error);

/* The path of the display's profile in the colour directory: an empty string (no
 * error) for a display without one. */
CVUniStringRef CVGetActiveDisplayProfile(int displayIndex, int* error);
/* The same, but CV_ERR_NO_ACTIVE_PROFILE and null for a display without one. */
CVUniStringRef CVDisplayProfileGetPathByIndex(int displayIndex, int* error);
/* The display's profile opened (release with CVProfileRelease). */
CVProfileRef CVDisplayProfileGetFromIndex(int displayIndex, int* error);

/* 1 when the desktop's colour daemon holds the display's active profile as the
 * display's default, so that the desktop's colour session loads its curves; 0
 * when it does not, when no daemon answers and for a display without a profile. */
int CVColourDaemonHasActiveDisplayProfile(int displayIndex, int* error);

/* The colour directory with a trailing "/": $XDG_DATA_HOME/icc/, by default ~/.local/share/icc/. */
CVUniStringRef CVCopyColorDirectory(int* error);

#ifdef __cplusplus
}
#endif

#endif
