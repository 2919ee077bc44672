/* Vireon, the profile-building engine: every public header of its C interface. */
#ifndef VIREON_VIREON_H
#define VIREON_VIREON_H

#include "vireon/vireon_base.h"
#include "vireon/displays.h"
#include "vireon/install.h"
#include "vireon/profile.h"

/* The profile-building half (parameters, display-profile objects, targets, CxF3
 * streams, colours, transforms) gathers its headers in building.h. */
#include "vireon/building.h"

#endif
