// The colour library's process-wide objects. They are defined in this one
// file so that they are built in this order before main and torn down in the
// reverse order at exit. The full order is: the default-converter holder,
// the converter registry, the first default CIECAM02 model, the monitor list
// storage, the second default CIECAM02 model, the CxF document cache; each
// joins here, in its place, with the code that uses it. The constant tables
// (pi, reference whites) need no start-up code (NxoWhitePoints.h).

#include "colour/NxoCiecam02.h"
#include "colour/NxoCxfDocumentCache.h"
#include "colour/NxoMonitorStorage.h"

namespace {

const NxoCiecam02 defaultCiecam02;
NxoMonitorStorage monitorStorage;
const NxoCiecam02 greyCiecam02;
NxoCxfDocumentCache documentCache;

} // namespace

const NxoCiecam02& nxoDefaultCiecam02()
{
    return defaultCiecam02;
}

const NxoCiecam02& nxoGreyCiecam02()
{
    return greyCiecam02;
}

NxoMonitorStorage& nxoMonitorStorage()
{
    return monitorStorage;
}

NxoCxfDocumentCache& NxoCxfDocumentCache::instance()
{
    return documentCache;
}
