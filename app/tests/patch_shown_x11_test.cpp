// The patch-shown notice with Qt Quick's OpenGL renderer.
#include "PatchShownChecks.h"
