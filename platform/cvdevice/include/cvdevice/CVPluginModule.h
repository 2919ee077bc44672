/* The entry points every plug-in module (".cvdevice") exports with C linkage.
 * The plug-in host finds them by name with dlsym; nothing links them.
 */
#ifndef CVDEVICE_CVPLUGINMODULE_H
#define CVDEVICE_CVPLUGINMODULE_H

#include <wchar.h>

#include "CVBase.h"

CV_EXTERN_C_BEGIN

/* Serves the instrument: argv[0] its hardware path, argv[1] the module's own
 * path, argv[2] optionally "-norunloop". Returns the host's exit code. */
int DevicePluginEntry(int argc, const wchar_t* argv[]);
/* A new dictionary describing the module's device. */
CVDictionaryRef DevicePluginCopyDeviceInfo(void);

CV_EXTERN_C_END

#endif
